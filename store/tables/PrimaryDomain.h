#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// The process-wide name of the server's primary domain: empty when none is
// known. Start-up loads it, and the first domain a run creates becomes it,
// on the run's thread: every call is guarded, and Get hands out a copy.
class PrimaryDomain {
public:
    static constexpr std::size_t MaxLength = 64;

    static std::string Get();
    static bool IsEmpty();
    // Keeps at most the first MaxLength characters.
    static void Set(std::string_view name);
    static void Clear();
};

}  // namespace bootwell
