#pragma once

#include <chrono>
#include <string>

namespace bootwell {

// A threshold on a time, in the Monitoring Plugins' range form as far as a
// time has use for it: an answer slower than Limit alerts ("2", "0:2",
// "~:2"), or, inverted, one that took Limit or longer ("@2:"). A range
// that would alert on fast answers means nothing for a response time, so
// the check takes none (CheckOptions.h).
struct TimeRange {
    std::chrono::microseconds Limit{0};
    // "@2:": the limit itself alerts, as the inverted range's ends belong to it.
    bool AtLimitToo = false;

    TimeRange() = default;
    template <typename Rep, typename Period>
    TimeRange(std::chrono::duration<Rep, Period> limit, bool atLimitToo = false)
        : Limit(std::chrono::duration_cast<std::chrono::microseconds>(limit)), AtLimitToo(atLimitToo)
    {
    }

    bool Alerts(std::chrono::microseconds took) const { return AtLimitToo ? took >= Limit : took > Limit; }
    // Whether every time this alerts on, `other` does not alert on sooner:
    // a warning's range before a critical's.
    bool AlertsBefore(const TimeRange& other) const
    {
        return Limit < other.Limit || (Limit == other.Limit && AtLimitToo && !other.AtLimitToo);
    }
    // As the range is written, and as performance data gives it: "2", "@2:".
    std::string Text() const;

    bool operator==(const TimeRange&) const = default;
};

}  // namespace bootwell
