#pragma once

#include "app/check/CheckOutcome.h"
#include "app/texts/DisplayTexts.h"

#include <cstdint>
#include <string>

namespace bootwell::test {

// What the tests of the check's judgement and forms build their findings
// from: a fixed moment to count a certificate's days from, and the
// built-in texts (no language file).

inline constexpr std::int64_t CheckedAt = 1'800'000'000;  // 2027-01-15 08:00:00 UTC
inline constexpr std::int64_t Day = 24 * 60 * 60;

inline const DisplayTexts& BuiltInTexts()
{
    static const DisplayTexts texts{std::string()};
    return texts;
}

inline SignInResult Accepted()
{
    SignInResult result;
    result.Outcome = SignInOutcome::Accepted;
    return result;
}

}  // namespace bootwell::test
