#pragma once

#include <cstdint>
#include <string>

namespace bootwell {

// A moment as the calendar and the clock in UTC give it: the same on every
// machine and platform, since no time zone or locale is read.
struct UtcTime {
    int Year = 1970;
    unsigned Month = 1;  // 1 to 12
    unsigned Day = 1;    // 1 to 31
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;

    static UtcTime Of(std::int64_t secondsSince1970);

    bool operator==(const UtcTime&) const = default;
};

// The moment as a mail header's Date gives it (RFC 5322), in UTC:
// "Mon, 14 Dec 2026 14:00:00 +0000".
std::string MailDateText(std::int64_t secondsSince1970);

}  // namespace bootwell
