#include "text/UtcTime.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

TEST(UtcTime, GivesTheCalendarDateAndClockInUtc)
{
    const struct {
        std::int64_t secondsSince1970;
        UtcTime time;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {1'700'000'000, {2023, 11, 14, 22, 13, 20}},
        // A leap day's last second, and the next.
        {1'709'251'199, {2024, 2, 29, 23, 59, 59}},
        {1'709'251'200, {2024, 3, 1, 0, 0, 0}},
        // Before 1970: the day before, not a negative clock.
        {-1, {1969, 12, 31, 23, 59, 59}},
        // Past 2038, where a 32-bit time would have ended.
        {4'102'444'800, {2100, 1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(UtcTime::Of(c.secondsSince1970) == c.time) << c.secondsSince1970;
    }
}

}  // namespace
}  // namespace bootwell
