// The check's three forms: the monitoring plugin's lines and performance
// data, one JSON object, Prometheus's text format; and UNKNOWN in each.
#include "app/check/CheckJson.h"
#include "app/check/CheckJudge.h"
#include "app/check/PluginOutput.h"
#include "app/check/PrometheusOutput.h"
#include "app/texts/DisplayTexts.h"
#include "tests/app/check/CheckSamples.h"
#include "tests/support/PluginFormat.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <sstream>

namespace bootwell {
namespace {

using namespace std::chrono_literals;

using test::Accepted;
using test::Day;
constexpr std::int64_t Now = test::CheckedAt;
const DisplayTexts& Texts = test::BuiltInTexts();

// SMTP refused, the others answered; POP3 signed in, SMTP refused; the
// certificate with 20 days left.
CheckOutcome Judged(CheckThresholds thresholds = {})
{
    CheckOutcome outcome;
    outcome.CheckedAt = Now;
    outcome.Services = {
        {{Service::Smtp, "smtp", "SMTP", "127.0.0.1", 25, true, ProbeResult::Failed(ProbeFailure::Refused), 0us},
         {},
         {}},
        {{Service::Pop3, "pop3", "POP3", "127.0.0.1", 110, true, ProbeResult::Success(), 4123us}, {}, {}},
        {{Service::Admin, "admin", "ADMIN", "127.0.0.1", 6000, true, ProbeResult::Success(), 12ms}, {}, {}},
        {{Service::Http, "http", "HTTP", "127.0.0.1", 6080, true, ProbeResult::Success(), 70us}, {}, {}},
    };
    outcome.SignIns = {
        {{Service::Pop3, "pop3", "POP3", "127.0.0.1", 110, Accepted()}, {}, {}},
        {{Service::Smtp, "smtp", "SMTP", "127.0.0.1", 25, std::nullopt}, {}, {}},
    };
    outcome.Certificate = CertificateCheck{"ADMIN", "127.0.0.1", 6000, Now + 20 * Day, 0, {}, {}};
    JudgeCheck(Texts, thresholds, outcome);
    return outcome;
}

TEST(PluginOutput, FirstLineCheckLinesThenThePerformanceData)
{
    CheckThresholds thresholds;
    thresholds.Warning = 1500ms;
    thresholds.Critical = 3s;
    const std::string output = PluginOutput(Judged(thresholds));

    EXPECT_EQ(output,
              "BELLWICK CRITICAL - SMTP 127.0.0.1:25: nothing listens there (connection refused); SMTP 127.0.0.1:25: "
              "no sign-in tried, since the service did not answer\n"
              "[CRITICAL] SMTP 127.0.0.1:25: nothing listens there (connection refused).\n"
              "[OK] POP3 127.0.0.1:110: answered in 0.004 s.\n"
              "[OK] ADMIN 127.0.0.1:6000: answered in 0.012 s.\n"
              "[OK] HTTP 127.0.0.1:6080: answered in 0.000 s.\n"
              "[OK] POP3 127.0.0.1:110: signed in.\n"
              "[CRITICAL] SMTP 127.0.0.1:25: no sign-in tried, since the service did not answer.\n"
              "[OK] ADMIN 127.0.0.1:6000: the certificate is valid until 2027-02-04 08:00:00 UTC, 20 more days. | "
              "smtp=U;1.5;3;0 pop3=0.004123s;1.5;3;0 admin=0.012s;1.5;3;0 http=0.00007s;1.5;3;0 "
              "admin_cert_days=20;14:;0:\n");

    const test::PluginReading reading = test::ReadPluginOutput(output);
    ASSERT_EQ(reading.Error, "");
    EXPECT_EQ(reading.State, "CRITICAL");
    EXPECT_EQ(reading.Lines.size(), 7u);
    ASSERT_EQ(reading.Performance.size(), 5u);
    const test::PerformanceValue& pop3 = reading.Performance[1];
    EXPECT_EQ(pop3.Label, "pop3");
    EXPECT_EQ(pop3.Value, "0.004123");
    EXPECT_EQ(pop3.Unit, "s");
    EXPECT_EQ(pop3.Warning, "1.5");
    EXPECT_EQ(pop3.Critical, "3");
    EXPECT_EQ(pop3.Minimum, "0");
    EXPECT_EQ(reading.Performance[0].Value, "U");
}

// A language file's text may hold anything: the format holds all the same.
TEST(PluginOutput, NoLineCarriesABarOrABreakOfItsOwn)
{
    CheckOutcome outcome = Judged();
    outcome.Summary = "a | b\r\nc";
    outcome.Services[0].Line = "SMTP | down\nreally";

    const std::string output = PluginOutput(outcome);

    const test::PluginReading reading = test::ReadPluginOutput(output);
    ASSERT_EQ(reading.Error, "") << output;
    EXPECT_EQ(reading.Summary, "a / b  c");
    EXPECT_EQ(reading.Lines[0], "[CRITICAL] SMTP / down really");
    EXPECT_EQ(reading.Lines.size(), 7u);
}

TEST(CheckOutputs, UnknownIsOneLineSayingWhyInEachForm)
{
    const CheckOutcome unknown = CheckOutcome::Unknown("no password on standard input");

    EXPECT_EQ(PluginOutput(unknown), "BELLWICK UNKNOWN - no password on standard input\n");
    const nlohmann::json json = nlohmann::json::parse(CheckJson(unknown));
    EXPECT_EQ(json["state"], "UNKNOWN");
    EXPECT_EQ(json["exitCode"], 3);
    EXPECT_EQ(json["summary"], "no password on standard input");
    EXPECT_TRUE(json["services"].empty());
    EXPECT_TRUE(json["certificate"].is_null());
    EXPECT_EQ(PrometheusOutput(unknown),
              "# BELLWICK UNKNOWN - no password on standard input\n"
              "# HELP bellwick_check_state The check's state: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.\n"
              "# TYPE bellwick_check_state gauge\n"
              "bellwick_check_state 3\n");
}

TEST(CheckJson, GivesTheSameChecksStatesAndFigures)
{
    CheckThresholds thresholds;
    thresholds.Warning = 1500ms;
    const nlohmann::json json = nlohmann::json::parse(CheckJson(Judged(thresholds)));

    EXPECT_EQ(json["state"], "CRITICAL");
    EXPECT_EQ(json["exitCode"], 2);
    ASSERT_EQ(json["services"].size(), 4u);
    EXPECT_EQ(json["services"][0]["answered"], false);
    EXPECT_EQ(json["services"][0]["reason"], "refused");
    EXPECT_TRUE(json["services"][0]["seconds"].is_null());
    EXPECT_EQ(json["services"][0]["state"], "CRITICAL");
    EXPECT_DOUBLE_EQ(json["services"][1]["seconds"].get<double>(), 0.004123);
    EXPECT_EQ(json["services"][1]["state"], "OK");
    EXPECT_EQ(json["services"][1]["line"], "POP3 127.0.0.1:110: answered in 0.004 s.");
    ASSERT_EQ(json["signIn"].size(), 2u);
    EXPECT_EQ(json["signIn"][0]["outcome"], "accepted");
    EXPECT_EQ(json["signIn"][1]["outcome"], "not-tried");
    EXPECT_EQ(json["signIn"][1]["state"], "CRITICAL");
    EXPECT_EQ(json["certificate"]["expires"], Now + 20 * Day);
    EXPECT_EQ(json["certificate"]["daysLeft"], 20);
    EXPECT_EQ(json["certificate"]["state"], "OK");
    EXPECT_TRUE(json["dns"].is_null());
    EXPECT_DOUBLE_EQ(json["thresholds"]["warningSeconds"].get<double>(), 1.5);
    EXPECT_TRUE(json["thresholds"]["criticalSeconds"].is_null());
    EXPECT_EQ(json["thresholds"]["certificateDays"], 14);
}

// Read as Prometheus's text format has it: each family's HELP and TYPE
// before its samples, its samples together, every name and value valid.
std::map<std::string, std::string> ReadExposition(const std::string& text)
{
    static const std::regex help(R"(^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+$)");
    static const std::regex type(R"(^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (gauge|counter|untyped)$)");
    static const std::regex sample(
        R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="[^"\\\n]*"\})? (-?[0-9]+(\.[0-9]+)?(e[+-]?[0-9]+)?)$)");
    std::map<std::string, std::string> samples;
    std::string family;
    std::vector<std::string> seen;
    std::istringstream lines(text);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, help)) {
            family = match[1];
            EXPECT_EQ(std::count(seen.begin(), seen.end(), family), 0) << family << " twice";
            seen.push_back(family);
            EXPECT_TRUE(std::getline(lines, line) && std::regex_match(line, match, type) && match[1] == family) << line;
        } else if (std::regex_match(line, match, sample)) {
            EXPECT_EQ(match[1], family) << line;
            samples[std::string(match[1]) + std::string(match[2])] = match[3];
        } else {
            EXPECT_TRUE(line.starts_with("# ")) << "not exposition format: " << line;
        }
    }
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return samples;
}

TEST(PrometheusOutput, GivesTheFiguresInTheTextExpositionFormat)
{
    const std::map<std::string, std::string> samples = ReadExposition(PrometheusOutput(Judged()));

    const std::map<std::string, std::string> expected = {
        {"bellwick_check_state", "2"},
        {"bellwick_service_up{service=\"smtp\"}", "0"},
        {"bellwick_service_up{service=\"pop3\"}", "1"},
        {"bellwick_service_up{service=\"admin\"}", "1"},
        {"bellwick_service_up{service=\"http\"}", "1"},
        {"bellwick_service_response_seconds{service=\"pop3\"}", "0.004123"},
        {"bellwick_service_response_seconds{service=\"admin\"}", "0.012"},
        {"bellwick_service_response_seconds{service=\"http\"}", "0.00007"},
        {"bellwick_signin_ok{service=\"pop3\"}", "1"},
        {"bellwick_signin_ok{service=\"smtp\"}", "0"},
        {"bellwick_admin_cert_expiry_timestamp_seconds", std::to_string(Now + 20 * Day)},
    };
    EXPECT_EQ(samples, expected);
}

}  // namespace
}  // namespace bootwell
