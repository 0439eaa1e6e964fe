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
// A fixed moment, so that the certificate's days left and the dates in the lines come out the same
// on every run: an expiry of Now + 20 * Day is always 20 days.
constexpr std::int64_t Now = test::CheckedAt;
const DisplayTexts& Texts = test::BuiltInTexts();

// SMTP refused, the others answered; POP3 signed in, SMTP refused; the
// certificate with 20 days left.
CheckOutcome Judged(CheckThresholds thresholds = {})
{
    // The probe results are set by hand, and JudgeCheck then derives the states, lines and
    // headline from them; nothing here reaches the network.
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
    // SMTP's sign-in is std::nullopt because the service refused, so it is never tried; the judge
    // makes that CRITICAL with the reason "not-tried".
    outcome.SignIns = {
        {{Service::Pop3, "pop3", "POP3", "127.0.0.1", 110, Accepted()}, {}, {}},
        {{Service::Smtp, "smtp", "SMTP", "127.0.0.1", 25, std::nullopt}, {}, {}},
    };
    // Twenty days left against the default warning of 14 days (the "14:" in the performance data
    // and certificateDays in the JSON), so the certificate is OK.
    outcome.Certificate = CertificateCheck{"ADMIN", "127.0.0.1", 6000, Now + 20 * Day, 0, {}, {}, {}, {}};
    // Judging comes last, once every part is set; a change made afterwards needs JudgeCheck to run
    // again.
    JudgeCheck(Texts, thresholds, outcome);
    return outcome;
}

// Each service's performance value carries the thresholds as ";1.5;3;0". SMTP's is "U" because a
// refused service has no time to give. The certificate's "14:" alerts below 14 days.
TEST(PluginOutput, FirstLineCheckLinesThenThePerformanceData)
{
    CheckThresholds thresholds;
    thresholds.Warning = 1500ms;
    thresholds.Critical = 3s;
    const std::string output = PluginOutput(Judged(thresholds));

    // HTTP's 70 us shows as 0.00007s in the performance data but "0.000 s" in its line. The lines
    // round to milliseconds, while the figures keep microseconds.
    EXPECT_EQ(output,
              "BELLWICK CRITICAL - 1/4 services down, 1/2 sign-ins not tried | "
              "smtp=U;1.5;3;0 pop3=0.004123s;1.5;3;0 admin=0.012s;1.5;3;0 http=0.00007s;1.5;3;0 "
              "admin_cert_days=20;14:;0:\n"
              "[CRITICAL] SMTP 127.0.0.1:25: nothing listens there (connection refused).\n"
              "[OK] POP3 127.0.0.1:110: answered in 0.004 s.\n"
              "[OK] ADMIN 127.0.0.1:6000: answered in 0.012 s.\n"
              "[OK] HTTP 127.0.0.1:6080: answered in 0.000 s.\n"
              "[OK] POP3 127.0.0.1:110: signed in.\n"
              "[CRITICAL] SMTP 127.0.0.1:25: no sign-in tried, since the service did not answer.\n"
              "[OK] ADMIN 127.0.0.1:6000: the certificate is valid until 2027-02-04 08:00:00 UTC, 20 more days.\n");

    // A separate reader parses the text back to confirm the format. There are 7 lines after the
    // first (4 services, 2 sign-ins, the certificate) and 5 performance values (4 services and the
    // certificate's days).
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

// A language file's text may hold anything: the format holds all the same,
// and the first line reaches Nagios' status, log and notifications as
// written (no ';' for it to turn into ':', none of the signs its
// notifications drop by default). A server's answer quoted in a later line
// stays as it was.
TEST(PluginOutput, NoLineCarriesABarOrABreakOfItsOwn)
{
    CheckOutcome outcome = Judged();
    // As the expected summary shows, in the first line '|' becomes '/', each of \r and \n becomes
    // a space, and ';' becomes ','. '&', '<', '>' and '~' become '+', '(', ')' and '-', while
    // backtick, '$' and both quotes are dropped.
    outcome.Headline = "a | b\r\nc; `$&'\"<>~";
    // In a later line, only the bar and the break are replaced; ';', quotes and '->' stay.
    outcome.Services[0].Line = "SMTP | down\nreally; \"220 x\" -> y";

    const std::string output = PluginOutput(outcome);

    const test::PluginReading reading = test::ReadPluginOutput(output);
    ASSERT_EQ(reading.Error, "") << output;
    EXPECT_EQ(reading.Summary, "a / b  c, +()-");
    EXPECT_EQ(reading.Lines[0], "[CRITICAL] SMTP / down really; \"220 x\" -> y");
    // Still 7 lines: the break inside SMTP's line became a space, not a line of its own.
    EXPECT_EQ(reading.Lines.size(), 7u);
    EXPECT_EQ(reading.Performance.size(), 5u);

    // The UNKNOWN reason goes through the same cleaning as a headline: quotes dropped, ';' to ',',
    // '<' '>' to '(' ')'.
    EXPECT_EQ(PluginOutput(CheckOutcome::Unknown("cannot read 'a;b' <c>")), "BELLWICK UNKNOWN - cannot read a,b (c)\n");
}

TEST(CheckOutputs, UnknownIsOneLineSayingWhyInEachForm)
{
    const CheckOutcome unknown = CheckOutcome::Unknown("no password on standard input");

    EXPECT_EQ(PluginOutput(unknown), "BELLWICK UNKNOWN - no password on standard input\n");
    const nlohmann::json json = nlohmann::json::parse(CheckJson(unknown));
    EXPECT_EQ(json["state"], "UNKNOWN");
    EXPECT_EQ(json["exitCode"], 3);
    EXPECT_EQ(json["summary"], "no password on standard input");
    // With nothing checked, services is an empty array and certificate is null, rather than being
    // left out.
    EXPECT_TRUE(json["services"].empty());
    EXPECT_TRUE(json["certificate"].is_null());
    // In Prometheus form the reason is a comment line, and only the state family follows.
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
    // Only a warning is set, so criticalSeconds comes out null while certificateDays keeps its
    // default of 14.
    const nlohmann::json json = nlohmann::json::parse(CheckJson(Judged(thresholds)));

    EXPECT_EQ(json["state"], "CRITICAL");
    EXPECT_EQ(json["exitCode"], 2);
    ASSERT_EQ(json["services"].size(), 4u);
    EXPECT_EQ(json["services"][0]["answered"], false);
    EXPECT_EQ(json["services"][0]["reason"], "refused");
    // The refused service's seconds is null, not the 0 us it was built with.
    EXPECT_TRUE(json["services"][0]["seconds"].is_null());
    EXPECT_EQ(json["services"][0]["state"], "CRITICAL");
    // The JSON keeps microseconds (0.004123), while the line beside it rounds to 0.004 s.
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
    EXPECT_TRUE(json["certificate"]["validFrom"].is_null());
    EXPECT_EQ(json["certificate"]["names"], nlohmann::json::array());
    EXPECT_TRUE(json["dns"].is_null());
    // The bound is given both as a number and as the text it was written as.
    EXPECT_DOUBLE_EQ(json["thresholds"]["warningSeconds"].get<double>(), 1.5);
    EXPECT_EQ(json["thresholds"]["warning"], "1.5");
    EXPECT_TRUE(json["thresholds"]["criticalSeconds"].is_null());
    EXPECT_EQ(json["thresholds"]["certificateDays"], 14);
}

// Read as Prometheus's text format has it: each family's HELP and TYPE
// before its samples, its samples together, every name and value valid.
std::map<std::string, std::string> ReadExposition(const std::string& text)
{
    // Names must match Prometheus's metric-name pattern, and TYPE must be gauge, counter or
    // untyped.
    static const std::regex help(R"(^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+$)");
    static const std::regex type(R"(^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (gauge|counter|untyped)$)");
    // Capture groups: 1 is the name, 2 the whole label set with its braces, 3 a repeated label, 4
    // the value, 5 and 6 its decimals and exponent. Label values may hold no quote, backslash or
    // line break.
    static const std::regex sample(
        R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="[^"\\\n]*"(,[a-zA-Z_][a-zA-Z0-9_]*="[^"\\\n]*")*\})? (-?[0-9]+(\.[0-9]+)?(e[+-]?[0-9]+)?)$)");
    std::map<std::string, std::string> samples;
    // The family named by the last HELP. Every sample must belong to it, so a sample before any
    // HELP, or after another family's, fails.
    std::string family;
    // Each family may open only once, so its samples cannot be split apart.
    std::vector<std::string> seen;
    std::istringstream lines(text);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, help)) {
            family = match[1];
            EXPECT_EQ(std::count(seen.begin(), seen.end(), family), 0) << family << " twice";
            seen.push_back(family);
            // The TYPE line is read here, right after its HELP, so no other line may come between
            // them.
            EXPECT_TRUE(std::getline(lines, line) && std::regex_match(line, match, type) && match[1] == family) << line;
        } else if (std::regex_match(line, match, sample)) {
            EXPECT_EQ(match[1], family) << line;
            // The key is the name followed by its label text, e.g.
            // bellwick_service_up{service="smtp"}; group 4 is the value.
            samples[std::string(match[1]) + std::string(match[2])] = match[4];
        } else {
            // Any other line must be a comment, such as the "# BELLWICK ..." summary.
            EXPECT_TRUE(line.starts_with("# ")) << "not exposition format: " << line;
        }
    }
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return samples;
}

TEST(PrometheusOutput, GivesTheFiguresInTheTextExpositionFormat)
{
    const std::map<std::string, std::string> samples = ReadExposition(PrometheusOutput(Judged()));

    // The refused SMTP has no response_seconds sample at all. The 20-day certificate under the
    // 14-day warning gives a timestamp but no finding.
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
        // What is wrong, by the JSON's names of its reasons, never a text.
        {"bellwick_finding_state{part=\"service\",name=\"smtp\",reason=\"refused\"}", "2"},
        {"bellwick_finding_state{part=\"signin\",name=\"smtp\",reason=\"not-tried\"}", "2"},
    };
    EXPECT_EQ(samples, expected);

    // A slow service, a sign-in refused and a certificate that ends soon,
    // each with its state.
    CheckThresholds thresholds;
    // SMTP at 5 s passes the 4 s critical, so it is "slow" at 2. ADMIN at 12 ms passes the 10 ms
    // warning, so it is at 1. POP3 (4.123 ms) and HTTP (70 us) stay under 10 ms and give no
    // finding. The certificate's 20 days are under 30, so it is "ending" at 1.
    thresholds.Warning = 10ms;
    thresholds.Critical = 4s;
    thresholds.CertificateDays = 30;
    CheckOutcome outcome = Judged(thresholds);
    outcome.Services[0].Result = ProbeResult::Success();
    outcome.Services[0].Took = 5s;
    SignInResult refused;
    refused.Outcome = SignInOutcome::Refused;
    outcome.SignIns[1].Result = refused;
    // Judged has already judged the outcome, so it is judged again for the changed results to
    // count.
    JudgeCheck(Texts, thresholds, outcome);
    std::map<std::string, std::string> findings;
    // Only the finding family is kept; the others were checked above.
    for (const auto& [name, value] : ReadExposition(PrometheusOutput(outcome))) {
        if (name.starts_with("bellwick_finding_state")) {
            findings[name] = value;
        }
    }
    EXPECT_EQ(findings, (std::map<std::string, std::string>{
                            {"bellwick_finding_state{part=\"service\",name=\"smtp\",reason=\"slow\"}", "2"},
                            {"bellwick_finding_state{part=\"service\",name=\"admin\",reason=\"slow\"}", "1"},
                            {"bellwick_finding_state{part=\"signin\",name=\"smtp\",reason=\"refused\"}", "2"},
                            {"bellwick_finding_state{part=\"certificate\",name=\"admin\",reason=\"ending\"}", "1"},
                        }));
}

}  // namespace
}  // namespace bootwell
