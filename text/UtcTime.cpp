#include "text/UtcTime.h"

#include <chrono>

namespace bootwell {

UtcTime UtcTime::Of(std::int64_t secondsSince1970)
{
    using namespace std::chrono;
    const sys_seconds moment{seconds(secondsSince1970)};
    // Rounded down, so that a moment before 1970 falls on its own day.
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    const hh_mm_ss<seconds> clock(moment - day);
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

}  // namespace bootwell
