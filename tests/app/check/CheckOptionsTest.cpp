// The values --check takes: seconds with decimals, whole days, and the
// options that mean nothing together.
#include "app/check/CheckOptions.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

using namespace std::chrono_literals;

TEST(CheckOptions, SecondsAreDigitsWithAtMostSixDecimalsUpToTwoMinutes)
{
    const struct {
        const char* text;
        std::optional<std::chrono::microseconds> seconds;
    } cases[] = {
        {"2", 2s},          {"0.5", 500ms},   {"0.000001", 1us}, {"120", 120s}, {"120.000000", 120s},
        {"007", 7s},        {"1.25", 1250ms}, {"0", {}},         {"0.0", {}},   {"0.0000001", {}},
        {"120.000001", {}}, {"121", {}},      {"-1", {}},        {"+1", {}},    {".5", {}},
        {"5.", {}},         {"1e3", {}},      {"inf", {}},       {"nan", {}},   {"1,5", {}},
        {"", {}},           {" 1", {}},       {"1 ", {}},        {"1.2.3", {}}, {"99999999999999999999", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCheckSeconds(c.text), c.seconds) << c.text;
    }
}

// The Monitoring Plugins' ranges, as a response time has use for them: an
// upper bound, or one inverted from its limit on. The others would alert
// on fast answers, or on all or none, and are refused with their reason.
TEST(CheckOptions, TimeRangesAreUpperBoundsOrInvertedFromTheirLimitOn)
{
    enum Why { Read, NotARange, LowerBound, InvertedEnd, AllOrNone };
    const struct {
        const char* text;
        Why why;
        TimeRange range = {};
    } cases[] = {
        {"2", Read, 2s},       {"0:2", Read, 2s},         {"0.000:2", Read, 2s},
        {"~:2", Read, 2s},     {"@2:", Read, {2s, true}}, {"@0.5:", Read, {500ms, true}},
        {"2:", LowerBound},    {"1:2", LowerBound},       {"2:2", LowerBound},
        {"@0:2", InvertedEnd}, {"@~:2", InvertedEnd},     {"@2", InvertedEnd},
        {"@1:2", InvertedEnd}, {":", AllOrNone},          {"~:", AllOrNone},
        {"@0:", AllOrNone},    {"@", AllOrNone},          {"", NotARange},
        {"0", NotARange},      {"~:0", NotARange},        {"2:1", NotARange},
        {"@2:1", NotARange},   {"~2", NotARange},         {"2:~", NotARange},
        {"@@2:", NotARange},   {"1::2", NotARange},       {"-1:2", NotARange},
        {"0:121", NotARange},  {"@121:", NotARange},
    };
    for (const auto& c : cases) {
        std::string why;
        const std::optional<TimeRange> range = ParseTimeRange(c.text, why);
        EXPECT_EQ(range.has_value(), c.why == Read) << c.text;
        if (range) {
            EXPECT_EQ(*range, c.range) << c.text;
            EXPECT_EQ(why, "") << c.text;
            continue;
        }
        const std::string_view expected = c.why == LowerBound    ? "faster than"
                                          : c.why == InvertedEnd ? "up to its end"
                                          : c.why == AllOrNone   ? "every answer or on none"
                                                                 : "or a range of them";
        EXPECT_NE(why.find(expected), std::string::npos) << c.text << ": " << why;
    }
}

// Inclusive ends, as the guidelines have them: "2" lets 2 s pass, "@2:"
// alerts on it.
TEST(CheckOptions, ARangeAlertsOutsideItsBoundOrInsideItsInversion)
{
    EXPECT_FALSE(TimeRange(2s).Alerts(2s));
    EXPECT_TRUE(TimeRange(2s).Alerts(2s + 1us));
    EXPECT_FALSE(TimeRange(2s, true).Alerts(2s - 1us));
    EXPECT_TRUE(TimeRange(2s, true).Alerts(2s));
    EXPECT_EQ(TimeRange(500ms).Text(), "0.5");
    EXPECT_EQ(TimeRange(2s, true).Text(), "@2:");
}

TEST(CheckOptions, EachPartOfTheLimitsTakesARangeAndIsGivenBackAsWritten)
{
    std::string why;
    const std::optional<CheckLimits> limits = ParseCheckLimits("~:1,smtp=@0.5:,delivery=0:30", why);
    ASSERT_TRUE(limits) << why;
    EXPECT_EQ(limits->Services, TimeRange(1s));
    EXPECT_EQ(limits->PerService[static_cast<std::size_t>(Service::Smtp)], TimeRange(500ms, true));
    EXPECT_EQ(limits->Delivery, TimeRange(30s));
    EXPECT_EQ(CheckLimitsText(limits->Services, limits->PerService, limits->Delivery), "1,smtp=@0.5:,delivery=30");
    EXPECT_FALSE(ParseCheckLimits("1,smtp=10:", why));
    EXPECT_NE(why.find("faster than"), std::string::npos) << why;
    EXPECT_FALSE(ParseCheckLimits("1,2", why));
    EXPECT_FALSE(ParseCheckLimits("imap=1", why));
}

TEST(CheckOptions, CertificateDaysAreWholeDaysUpToTenYears)
{
    const struct {
        const char* text;
        std::optional<int> days;
    } cases[] = {
        {"14", 14},  {"0", 0}, {"3650", 3650}, {"0030", 30}, {"3651", {}},  {"-1", {}},
        {"1.5", {}}, {"", {}}, {"14d", {}},    {"+7", {}},   {"99999", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCertificateDays(c.text), c.days) << c.text;
    }
}

// As check_smtp -D and check_http -C take them: the warning's days, then
// the critical's; one alone is the warning's, the critical's as it was.
TEST(CheckOptions, CertificateLimitsAreAWarningAndACritical)
{
    const struct {
        const char* text;
        bool read;
        int warning;
        int critical;
    } cases[] = {
        {"30,14", true, 30, 14}, {"30", true, 30, 0},       {"0,0", true, 0, 0},     {"30,", false, 14, 0},
        {",14", false, 14, 0},   {"30,14,7", false, 14, 0}, {"30;14", false, 14, 0}, {"30,3651", false, 14, 0},
    };
    for (const auto& c : cases) {
        int warning = 14;
        int critical = 0;
        EXPECT_EQ(ParseCertificateLimits(c.text, warning, critical), c.read) << c.text;
        EXPECT_EQ(warning, c.warning) << c.text;
        EXPECT_EQ(critical, c.critical) << c.text;
    }
}

TEST(CheckOptions, OptionsThatMeanNothingTogetherAreNamed)
{
    const auto with = [](auto change) {
        CheckOptions options;
        change(options);
        return CheckOptionsConflict(options);
    };
    EXPECT_EQ(with([](CheckOptions&) {}), "");
    EXPECT_EQ(with([](CheckOptions& o) {
                  o.Mailbox = "admin";
                  o.Domain = "example.com";
                  o.PasswordFile = "pw";
                  o.DnsServer = DnsServerAddress::Parse("127.0.0.1").Server;
              }),
              "");
    EXPECT_EQ(with([](CheckOptions& o) { o.Domain = "example.com"; }), "");
    EXPECT_EQ(with([](CheckOptions& o) { o.Mailbox = "admin"; }), "--mailbox needs --domain DOMAIN");
    EXPECT_EQ(with([](CheckOptions& o) {
                  o.Domain = "example.com";
                  o.PasswordFile = "pw";
              }),
              "--password-file needs --mailbox NAME");
    EXPECT_EQ(with([](CheckOptions& o) { o.DnsServer = DnsServerAddress::Parse("127.0.0.1").Server; }),
              "--dns-server needs --domain DOMAIN");
}

// A second to spare for the scheduler that gives up at the time-out (NRPE
// at 10 seconds); half of the shortest.
TEST(CheckOptions, TheWholeCheckEndsASecondBeforeTheTimeOut)
{
    EXPECT_EQ(WholeCheckTime(10), 9s);
    EXPECT_EQ(WholeCheckTime(2), 1s);
    EXPECT_EQ(WholeCheckTime(1), 500ms);
    EXPECT_EQ(WholeCheckTime(120), 119s);
    // A quarter second of it is kept for what follows the network.
    EXPECT_EQ(NetworkTime(10), 8750ms);
    EXPECT_EQ(NetworkTime(1), 375ms);
}

}  // namespace
}  // namespace bootwell
