#include "text/DecimalNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace bootwell {
namespace {

TEST(ParseDecimal, TakesAsciiDigitsThatFitAndNothingElse)
{
    const struct {
        std::string_view text;
        std::optional<int> number;
    } cases[] = {
        {"0", 0},
        {"120", 120},
        {"007", 7},
        {"2147483647", 2147483647},
        // What from_chars or strtol alone would take, or take part of.
        {"2147483648", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        // Digits of other scripts, in UTF-8.
        {"\xd9\xa1", std::nullopt},
        {"\xef\xbc\x91", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDecimal<int>(c.text), c.number) << c.text;
    }
    EXPECT_EQ(ParseDecimal<std::uint16_t>("65535"), 65535);
    EXPECT_EQ(ParseDecimal<std::uint16_t>("65536"), std::nullopt);
}

// The bytes on either side of each range, and bytes of 128 and above that
// some code pages hold letters or digits at.
TEST(AsciiClasses, AreTheAsciiRangesOnly)
{
    const struct {
        char c;
        bool letter;
        bool digit;
    } cases[] = {
        {'/', false, false},    {'0', false, true},     {'9', false, true},     {':', false, false},
        {'@', false, false},    {'A', true, false},     {'Z', true, false},     {'[', false, false},
        {'`', false, false},    {'a', true, false},     {'z', true, false},     {'{', false, false},
        {'\xb2', false, false}, {'\xc0', false, false}, {'\xe9', false, false}, {'\0', false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAsciiLetter(c.c), c.letter) << static_cast<int>(c.c);
        EXPECT_EQ(IsAsciiDigit(c.c), c.digit) << static_cast<int>(c.c);
        EXPECT_EQ(IsAsciiLetterOrDigit(c.c), c.letter || c.digit) << static_cast<int>(c.c);
    }
    EXPECT_TRUE(IsAsciiDigits("0123456789"));
    EXPECT_FALSE(IsAsciiDigits(""));
    EXPECT_FALSE(IsAsciiDigits("12a"));
}

}  // namespace
}  // namespace bootwell
