#include "text/UtcTime.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>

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

std::string MailDateText(std::int64_t secondsSince1970)
{
    using namespace std::chrono;
    static constexpr std::array<std::string_view, 7> Weekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<std::string_view, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const UtcTime time = UtcTime::Of(secondsSince1970);
    const weekday day{floor<days>(sys_seconds{seconds(secondsSince1970)})};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %u %s %04d %02d:%02d:%02d +0000", Weekdays[day.c_encoding()].data(), time.Day,
                  Months[time.Month - 1].data(), time.Year, time.Hours, time.Minutes, time.Seconds);
    return text;
}

}  // namespace bootwell
