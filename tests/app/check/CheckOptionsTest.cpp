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
