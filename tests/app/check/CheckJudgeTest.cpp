// How the check judges what it found: each finding's state, the whole's,
// the summary, and the figures as it writes them.
#include "app/check/CheckJudge.h"

#include "app/check/PluginOutput.h"
#include "tests/support/PluginFormat.h"

#include "app/texts/DisplayTexts.h"
#include "tests/app/check/CheckSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace bootwell {
namespace {

using namespace std::chrono_literals;

using test::Accepted;
using test::Day;
// Every certificate time below is an offset from this moment, so days left come from the seconds
// between the two: for example, Now + 3 * Day gives 3 days.
constexpr std::int64_t Now = test::CheckedAt;
// The built-in English texts, so that the expected lines and summaries below can be compared word
// for word.
const DisplayTexts& Texts = test::BuiltInTexts();

// Four services that answered at once, and the admin service's certificate
// with a year left.
CheckOutcome Found()
{
    // The outcome is filled in the order of ServerServices, which the expected lines show to be
    // SMTP, POP3, ADMIN, HTTP. Tests index Services by that order, where 1 is POP3 and 3 is HTTP.
    CheckOutcome outcome;
    outcome.CheckedAt = Now;
    // Service i listens at port 2500 + i and took (i + 1) ms. So SMTP has 2500 and 1 ms, and HTTP
    // has 2503 and 4 ms; later tests rely on these four durations.
    for (int i = 0; i < 4; ++i) {
        const ServerService& service = ServerServices[i];
        // The slowest duration, 4 ms, becomes the "0.004 s" that the summaries and headlines
        // print.
        outcome.Services.push_back({{service.Id, service.Name, service.Label, "127.0.0.1", 2500 + i, true,
                                     ProbeResult::Success(), std::chrono::microseconds(1000 * (i + 1))},
                                    {},
                                    {}});
    }
    // The certificate is on the admin port 2502 and ends 365 days after Now; its remaining fields
    // are left zero or empty.
    outcome.Certificate = CertificateCheck{"ADMIN", "127.0.0.1", 2502, Now + 365 * Day, 0, {}, {}, {}, {}};
    return outcome;
}

TEST(CheckJudge, WritesSecondsAsMonitoringReadsThem)
{
    const struct {
        std::chrono::microseconds duration;
        int decimals;
        const char* text;
    } cases[] = {
        {4123us, 3, "0.004"},    {4123us, -1, "0.004123"}, {500ms, -1, "0.5"}, {2s, -1, "2"},
        {1999999us, 3, "2.000"}, {1999499us, 3, "1.999"},  {0us, -1, "0"},     {0us, 3, "0.000"},
        {120s, -1, "120"},       {1us, -1, "0.000001"},    {7s, 0, "7"},
    };
    for (const auto& c : cases) {
        // On a mismatch, the raw microseconds and the requested decimals are printed, so the
        // failing case can be found.
        EXPECT_EQ(SecondsText(c.duration, c.decimals), c.text) << c.duration.count() << " " << c.decimals;
    }
}

// Rounded down on both sides of the end: a certificate that ended a second
// ago has -1 days left, not 0.
TEST(CheckJudge, CountsWholeDaysDown)
{
    // Seconds left map to whole days rounded toward minus infinity. Day - 1 gives 0, while -1 and
    // -Day both give -1, and -Day - 1 gives -2.
    const struct {
        std::int64_t left;
        std::int64_t days;
    } cases[] = {{0, 0}, {1, 0}, {Day - 1, 0}, {Day, 1}, {14 * Day + 5, 14}, {-1, -1}, {-Day, -1}, {-Day - 1, -2}};
    for (const auto& c : cases) {
        // The end comes first and the moment of the check second.
        EXPECT_EQ(DaysUntil(Now + c.left, Now), c.days) << c.left;
    }
}

TEST(CheckJudge, EverythingPassedSaysWhatInShort)
{
    CheckOutcome outcome = Found();
    // An accepted POP3 sign-in adds "signed in at POP3" to the summary; the empty wrappers hold
    // its state and line.
    outcome.SignIns.push_back({{Service::Pop3, "pop3", "POP3", "127.0.0.1", 2501, Accepted()}, {}, {}});

    // Empty thresholds leave every limit at its default, which a 4 ms answer and a certificate
    // with 365 days left both pass.
    JudgeCheck(Texts, {}, outcome);

    EXPECT_EQ(outcome.State, CheckState::Ok);
    // When nothing is wrong, the summary counts the services and gives the slowest at three
    // decimals, then the sign-ins, then the certificate's days.
    EXPECT_EQ(outcome.Summary,
              "4 services answered, the slowest in 0.004 s; signed in at POP3; the certificate has 365 more days");
    // The finding's own line ends with a full stop, while the same text inside the summary does
    // not, as the next test shows.
    EXPECT_EQ(outcome.Certificate->Line,
              "ADMIN 127.0.0.1:2502: the certificate is valid until 2028-01-15 08:00:00 UTC, 365 more days.");
}

TEST(CheckJudge, TheWorstFindingIsTheStateAndTheSummaryNamesTheCriticalFirst)
{
    CheckOutcome outcome = Found();
    // At 2.5 s, HTTP is over the 2 s warning limit set below, but it still answered, so it only
    // warns.
    outcome.Services[3].Took = 2500ms;
    // A refused POP3 connection is the one critical finding, and it makes the whole check
    // critical.
    outcome.Services[1].Result = ProbeResult::Failed(ProbeFailure::Refused);
    // Three days left warns under the default certificate days.
    outcome.Certificate->Expires = Now + 3 * Day;
    CheckThresholds thresholds;
    thresholds.Warning = 2s;

    JudgeCheck(Texts, thresholds, outcome);

    EXPECT_EQ(outcome.State, CheckState::Critical);
    EXPECT_EQ(outcome.Services[1].State, CheckState::Critical);
    EXPECT_EQ(outcome.Services[3].State, CheckState::Warning);
    EXPECT_EQ(outcome.Certificate->State, CheckState::Warning);
    // Only findings that are not OK reach the summary, joined by "; ". The critical one comes
    // first, then the warnings in service order, then the certificate.
    EXPECT_EQ(outcome.Summary,
              "POP3 127.0.0.1:2501: nothing listens there (connection refused); "
              "HTTP 127.0.0.1:2503: answered in 2.500 s, more than 2 s; "
              "ADMIN 127.0.0.1:2502: the certificate is valid until 2027-01-18 08:00:00 UTC, 3 more days");
}

// Its start belongs to it, as its end does; a moment before, clients
// refuse it, however many days it has.
TEST(CheckJudge, ACertificateNotValidYetIsCriticalWithItsStart)
{
    CheckOutcome outcome = Found();
    // The certificate becomes valid one second after the check, so it is critical however far away
    // its end is.
    outcome.Certificate->ValidFrom = Now + 1;

    JudgeCheck(Texts, {}, outcome);

    EXPECT_EQ(outcome.State, CheckState::Critical);
    EXPECT_EQ(outcome.Certificate->Line,
              "ADMIN 127.0.0.1:2502: the certificate is not valid before 2027-01-15 08:00:01 "
              "UTC (it ends 2028-01-15 08:00:00 UTC).");
    // The headline names the cause in a few words, not the full line.
    EXPECT_EQ(outcome.Headline, "cert not yet valid");

    // A start equal to the moment of the check counts as valid.
    outcome.Certificate->ValidFrom = Now;
    // The outcome judged a moment ago is judged again. Its certificate state must come out fresh,
    // not be kept from the first pass.
    JudgeCheck(Texts, {}, outcome);
    EXPECT_EQ(outcome.Certificate->State, CheckState::Ok);
}

TEST(CheckJudge, ACertificateEndsCriticalAndNoneShownWarns)
{
    const struct {
        std::optional<std::int64_t> expires;
        int certificateDays;
        CheckState state;
        std::int64_t days;
        // A critical limit of 0 means only a certificate past its end is critical; the cases
        // marked "--cert-days 30,14" set it to 14.
        int criticalDays = 0;
    } cases[] = {
        {Now + 14 * Day, 14, CheckState::Ok, 14},
        {Now + 14 * Day - 1, 14, CheckState::Warning, 13},
        {Now, 14, CheckState::Warning, 0},
        {Now, 0, CheckState::Ok, 0},
        {Now - 1, 0, CheckState::Critical, -1},
        {Now - 400 * Day, 14, CheckState::Critical, -400},
        {std::nullopt, 14, CheckState::Warning, 0},
        // --cert-days 30,14: below 14 days critical, below 30 a warning.
        {Now + 14 * Day, 30, CheckState::Warning, 14, 14},
        {Now + 14 * Day - 1, 30, CheckState::Critical, 13, 14},
        {Now + 30 * Day, 30, CheckState::Ok, 30, 14},
    };
    for (const auto& c : cases) {
        CheckOutcome outcome = Found();
        outcome.Certificate->Expires = c.expires;
        CheckThresholds thresholds;
        thresholds.CertificateDays = c.certificateDays;
        thresholds.CertificateCriticalDays = c.criticalDays;

        JudgeCheck(Texts, thresholds, outcome);

        // value_or(0) keeps the trace printable for the case where no certificate was shown; that
        // case itself warns with 0 days.
        EXPECT_EQ(outcome.Certificate->State, c.state) << c.expires.value_or(0) - Now;
        EXPECT_EQ(outcome.Certificate->DaysLeft, c.days) << c.expires.value_or(0) - Now;
        // In Found every service is OK, so the certificate alone decides the state of the whole
        // check.
        EXPECT_EQ(outcome.State, c.state);
    }
}

// Every question about example.com answered, and every record in place.
DnsFindings AnsweredFindings()
{
    // This is the baseline for the DNS cases: every verdict is OK, and the single MX exchange
    // points at this machine.
    DnsFindings findings;
    findings.Domain = "example.com";
    findings.Answered = true;
    findings.Mx.Found = MxFinding::Kind::Exchanges;
    findings.Mx.Judged = Verdict::Ok;
    MxExchange exchange;
    exchange.Name = "mail.example.com";
    exchange.Where = Destination::ThisMachine;
    findings.Mx.Exchanges = {exchange};
    findings.Spf.Found = SpfFinding::Kind::Evaluated;
    findings.Spf.Judged = Verdict::Ok;
    findings.Spf.Records = {"v=spf1 mx -all"};
    findings.Dmarc.Found = DmarcFinding::Kind::Policy;
    findings.Dmarc.Name = "_dmarc.example.com";
    findings.Dmarc.Records = {"v=DMARC1; p=reject"};
    findings.Dmarc.Policy = "reject";
    findings.Dmarc.Judged = Verdict::Ok;
    return findings;
}

// A record missing or wrong warns; a question without an answer could not
// be told, which is UNKNOWN; what this machine cannot see for good (its
// public address) is no reason to alert.
TEST(CheckJudge, DnsWarnsForWhatIsMissingOrWrongAndIsUnknownWithoutAnAnswer)
{
    // Each case copies the all-OK baseline and applies a single change, so that change alone
    // explains its state.
    const auto with = [](auto change) {
        DnsFindings findings = AnsweredFindings();
        change(findings);
        return findings;
    };
    const struct {
        const char* what;
        DnsFindings findings;
        CheckState state;
        bool answered;
    } cases[] = {
        {"every record in place", AnsweredFindings(), CheckState::Ok, true},
        {"no DMARC record", with([](DnsFindings& f) {
             f.Dmarc.Found = DmarcFinding::Kind::NoRecord;
             f.Dmarc.Judged = Verdict::Missing;
         }),
         CheckState::Warning, true},
        {"DMARC without a policy", with([](DnsFindings& f) {
             f.Dmarc.Found = DmarcFinding::Kind::NoPolicy;
             f.Dmarc.Judged = Verdict::Wrong;
         }),
         CheckState::Warning, true},
        {"no answer for DMARC", with([](DnsFindings& f) {
             f.Dmarc.Found = DmarcFinding::Kind::NoAnswer;
             f.Dmarc.Judged = Verdict::CannotTell;
         }),
         CheckState::Unknown, false},
        {"no answer for the exchange's address", with([](DnsFindings& f) {
             // No answer for the exchange's address leaves the MX verdict unknown. It does not
             // warn, because nothing was found to be wrong.
             f.Mx.Exchanges[0].Where = Destination::NoAnswer;
             f.Mx.Judged = Verdict::CannotTell;
         }),
         CheckState::Unknown, false},
        {"no answer for what SPF includes", with([](DnsFindings& f) {
             // An SPF include that could not be resolved gives a temporary error, and the record
             // cannot be judged.
             SpfAddressFinding address;
             address.Address = IpAddress::Parse("192.0.2.2");
             address.Outcome.Is = SpfOutcome::Result::TempError;
             address.Outcome.Why = SpfOutcome::Problem::NoAnswer;
             address.Outcome.Detail = "_spf.example.net";
             f.Spf.Addresses = {address};
             f.Spf.Judged = Verdict::CannotTell;
         }),
         CheckState::Unknown, false},
        {"no resolver answered", with([](DnsFindings& f) { f.Answered = false; }), CheckState::Unknown, false},
        {"the public address unknown from here", with([](DnsFindings& f) {
             // The public address is unknown from here. The finding can be told no better, yet the
             // state stays OK and the DNS still counts as answered.
             PtrFinding unknown;
             unknown.Found = PtrFinding::Kind::PublicUnknown;
             unknown.Judged = Verdict::CannotTell;
             f.Ptr = {unknown};
         }),
         CheckState::Ok, true},
        {"a warning beside what could not be told", with([](DnsFindings& f) {
             // A warning outweighs what could not be told, but the unanswered MX question still
             // makes EveryQuestionAnswered false.
             f.Dmarc.Found = DmarcFinding::Kind::NoRecord;
             f.Dmarc.Judged = Verdict::Missing;
             f.Mx.Found = MxFinding::Kind::NoAnswer;
             f.Mx.Judged = Verdict::CannotTell;
         }),
         CheckState::Warning, false},
    };
    for (const auto& c : cases) {
        CheckOutcome outcome = Found();
        // The findings are wrapped with empty lines and state; JudgeCheck fills both in.
        outcome.Dns = DnsCheckResult{c.findings, {}, {}, false, {}};

        JudgeCheck(Texts, {}, outcome);

        EXPECT_EQ(outcome.Dns->State, c.state) << c.what;
        EXPECT_EQ(outcome.State, c.state) << c.what;
        EXPECT_EQ(outcome.Dns->EveryQuestionAnswered, c.answered) << c.what;
        // A line with the state Unknown appears exactly when some question went unanswered.
        const bool unknownLine = std::any_of(outcome.Dns->Lines.begin(), outcome.Dns->Lines.end(),
                                             [](const CheckLine& line) { return line.State == CheckState::Unknown; });
        EXPECT_EQ(unknownLine, !c.answered) << c.what;
        // The all-clear phrase appears in the summary only when the DNS state is OK.
        EXPECT_EQ(outcome.Summary.find("nothing missing or wrong") != std::string::npos, c.state == CheckState::Ok)
            << c.what << ": " << outcome.Summary;
    }
}

// What could not be told never hides a finding: it weighs less than a
// warning, and a critical service outweighs both.
TEST(CheckJudge, UnknownStandsOnlyWhereNothingWasFound)
{
    CheckOutcome outcome = Found();
    DnsFindings findings = AnsweredFindings();
    // No resolver answered, so the DNS is unknown. The refused SMTP connection below still makes
    // the whole check critical, and the DNS keeps its place in the summary.
    findings.Answered = false;
    outcome.Dns = DnsCheckResult{findings, {}, {}, false, {}};
    outcome.Services[0].Result = ProbeResult::Failed(ProbeFailure::Refused);

    JudgeCheck(Texts, {}, outcome);

    EXPECT_EQ(outcome.State, CheckState::Critical);
    EXPECT_EQ(outcome.Summary,
              "SMTP 127.0.0.1:2500: nothing listens there (connection refused); DNS for example.com: No answer from "
              "the system's DNS servers: no answer within the time-out; no record is judged");
}

// The relay and the round trip each give their state, and the worst is the
// check's.
TEST(CheckJudge, ARelayForStrangersIsCriticalAndSlowMailAsItsThresholdsSay)
{
    // The relay finding has no result, as when SMTP never answered. The "SMTP silent" case uses
    // it, judged OK and without a checked line.
    const RelayFinding relay{"127.0.0.1", 2500, "", std::nullopt};
    // The round-trip finding has no result, so no message was sent. The "not tried" case judges
    // this as unknown.
    const RoundTripFinding roundTrip{"admin@example.com", "127.0.0.1", 2500, "127.0.0.1", 2501, std::nullopt};
    const auto relayed = [&](RelayVerdict verdict, AuthOffer auth) {
        RelayFinding found = relay;
        // The reply "550 not here" and the sender "<>" come back in the "cannot tell" line, quoted
        // as they are.
        found.Result = RelayResult{verdict, "550 not here", "<>", ProbeResult::Success(), auth};
        return found;
    };
    const auto delivered = [&](RoundTripOutcome outcome, std::chrono::microseconds took) {
        RoundTripFinding found = roundTrip;
        // "-ERR locked" is the POP3 reply quoted in the maildrop case, and took is how long the
        // message took to go through.
        found.Result =
            RoundTripResult{outcome, {}, "-ERR locked", ProbeResult::Success(), Service::Pop3, false, took, 0};
        return found;
    };
    const struct {
        const char* what;
        std::optional<RelayFinding> relay;
        std::optional<RoundTripFinding> roundTrip;
        CheckState state;
        std::string firstLine;
    } cases[] = {
        {"closed", relayed(RelayVerdict::Closed, AuthOffer::Offered), std::nullopt, CheckState::Ok,
         "SMTP 127.0.0.1:2500 refuses to relay for a client at 127.0.0.1 (loopback) that did not sign in: the relay "
         "is closed."},
        {"relays", relayed(RelayVerdict::Relays, AuthOffer::Offered), std::nullopt, CheckState::Critical,
         "system.cfg requires authentication but the running server relays for a client at 127.0.0.1 (loopback) "
         "that did not sign in: it has not taken the setting yet; restart the server."},
        {"cannot tell", relayed(RelayVerdict::CannotTell, AuthOffer::Offered), std::nullopt, CheckState::Warning,
         "Cannot tell whether SMTP 127.0.0.1:2500 relays for a client at 127.0.0.1 (loopback) that did not sign in: "
         "for the sender <> it answered \"550 not here\", which does not say that relaying was refused."},
        {"no AUTH", relayed(RelayVerdict::Closed, AuthOffer::NotOffered), std::nullopt, CheckState::Warning, ""},
        {"SMTP silent", relay, std::nullopt, CheckState::Ok, ""},
        {"delivered in time", std::nullopt, delivered(RoundTripOutcome::Delivered, 20s), CheckState::Ok,
         "A message to admin@example.com went through in 20.000 s: sent over SMTP, found and deleted over POP3."},
        {"delivered late", std::nullopt, delivered(RoundTripOutcome::Delivered, 31s), CheckState::Warning,
         "A message to admin@example.com went through in 31.000 s, more than 30 s."},
        {"delivered too late", std::nullopt, delivered(RoundTripOutcome::Delivered, 61s), CheckState::Critical,
         "A message to admin@example.com went through in 61.000 s, more than 60 s."},
        {"never came", std::nullopt, delivered(RoundTripOutcome::NotArrived, 9s), CheckState::Critical, ""},
        {"maildrop held", std::nullopt, delivered(RoundTripOutcome::MaildropBusy, 0s), CheckState::Unknown,
         "Cannot tell whether the message arrived: another client holds the maildrop (POP3 answered \"-ERR "
         "locked\")."},
        {"not tried", std::nullopt, roundTrip, CheckState::Unknown,
         "No message was sent: the POP3 sign-in did not succeed, or SMTP did not answer."},
    };
    CheckThresholds thresholds;
    thresholds.DeliveryWarning = 30s;
    thresholds.DeliveryCritical = 60s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CheckOutcome outcome = Found();
        if (c.relay) {
            outcome.Relay = ProofCheck<RelayFinding>{*c.relay, {}, {}};
        }
        if (c.roundTrip) {
            outcome.RoundTrip = ProofCheck<RoundTripFinding>{*c.roundTrip, {}, {}};
        }
        JudgeCheck(Texts, thresholds, outcome);
        EXPECT_EQ(outcome.State, c.state);
        // Each case sets exactly one of the two findings, so its lines are the ones checked.
        const std::vector<CheckLine>& lines = c.relay ? outcome.Relay->Lines : outcome.RoundTrip->Lines;
        // An empty expected line means only the state is checked for that case.
        if (!c.firstLine.empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front().Text, c.firstLine);
        }
    }
}

// A service's own limits take the place of those for all, in its state
// and in its performance data.
TEST(CheckJudge, AServicesOwnLimitsJudgeIt)
{
    // The answers took 1, 2, 3 and 4 ms, against a global warning limit of 10 s.
    CheckOutcome outcome = Found();  // 1, 2, 3 and 4 ms
    CheckThresholds thresholds;
    thresholds.Warning = 10s;
    // ADMIN's own warning limit of 2 ms replaces the 10 s one, so its 3 ms answer warns.
    thresholds.ServiceWarning[static_cast<std::size_t>(Service::Admin)] = 2ms;
    // HTTP's own critical limit of 3.5 ms makes its 4 ms answer critical, while its warning limit
    // stays the global 10 s.
    thresholds.ServiceCritical[static_cast<std::size_t>(Service::Http)] = 3500us;

    JudgeCheck(Texts, thresholds, outcome);

    const CheckState states[] = {CheckState::Ok, CheckState::Ok, CheckState::Warning, CheckState::Critical};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(outcome.Services[i].State, states[i]) << outcome.Services[i].Name;
    }
    const test::PluginReading reading = test::ReadPluginOutput(PluginOutput(outcome));
    ASSERT_EQ(reading.Error, "");
    const struct {
        const char* label;
        const char* warning;
        const char* critical;
    } figures[] = {{"smtp", "10", ""}, {"admin", "0.002", ""}, {"http", "10", "0.0035"}};
    for (const auto& figure : figures) {
        const test::PerformanceValue* value = reading.Find(figure.label);
        ASSERT_NE(value, nullptr) << figure.label;
        EXPECT_EQ(value->Warning, figure.warning) << figure.label;
        EXPECT_EQ(value->Critical, figure.critical) << figure.label;
    }
}

// An inverted range alerts on its limit itself, a plain one only above it;
// the line and the performance data say which was meant.
TEST(CheckJudge, AnInvertedRangeAlertsAtItsLimit)
{
    CheckOutcome outcome = Found();  // 1, 2, 3 and 4 ms
    CheckThresholds thresholds;
    // An inverted range alerts at 3 ms itself, so ADMIN at exactly 3 ms warns.
    thresholds.Warning = TimeRange(3ms, true);
    // The plain critical limit alerts only above 4 ms, so HTTP at 4 ms only warns, through the
    // inverted warning range.
    thresholds.Critical = 4ms;

    JudgeCheck(Texts, thresholds, outcome);

    const CheckState states[] = {CheckState::Ok, CheckState::Ok, CheckState::Warning, CheckState::Warning};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(outcome.Services[i].State, states[i]) << outcome.Services[i].Name;
    }
    EXPECT_EQ(outcome.Services[3].Line, "HTTP 127.0.0.1:2503: answered in 0.004 s, at or above 0.003 s.");
    const test::PluginReading reading = test::ReadPluginOutput(PluginOutput(outcome));
    ASSERT_EQ(reading.Error, "");
    const test::PerformanceValue* http = reading.Find("http");
    ASSERT_NE(http, nullptr);
    // The performance data writes an inverted range with a leading "@" and a trailing ":", so a
    // monitoring reader knows which kind of range was meant.
    EXPECT_EQ(http->Warning, "@0.003:");
    EXPECT_EQ(http->Critical, "0.004");
}

// The first line counts what is wrong, the worst first, and stays within
// its room however much is wrong: what does not fit is counted too.
TEST(CheckJudge, TheHeadlineCountsWhatIsWrongWithinItsRoom)
{
    // Every service is refused and the certificate is dropped, since ADMIN never answered.
    const auto down = [](CheckOutcome& outcome) {
        for (ServiceCheck& service : outcome.Services) {
            service.Result = ProbeResult::Failed(ProbeFailure::Refused);
        }
        outcome.Certificate.reset();
    };
    // Both sign-ins get the same result; std::nullopt stands for a sign-in that was not tried.
    const auto signIns = [](CheckOutcome& outcome, std::optional<SignInResult> result) {
        outcome.SignIns = {{{Service::Pop3, "pop3", "POP3", "127.0.0.1", 2501, result}, {}, {}},
                           {{Service::Smtp, "smtp", "SMTP", "127.0.0.1", 2500, result}, {}, {}}};
    };
    // This gives one DNS warning (no DMARC record) and one unanswered question (MX).
    const auto dnsWarnings = [](CheckOutcome& outcome) {
        DnsFindings findings = AnsweredFindings();
        findings.Dmarc.Found = DmarcFinding::Kind::NoRecord;
        findings.Dmarc.Judged = Verdict::Missing;
        findings.Mx.Found = MxFinding::Kind::NoAnswer;
        findings.Mx.Judged = Verdict::CannotTell;
        outcome.Dns = DnsCheckResult{findings, {}, {}, false, {}};
    };
    CheckThresholds twoSeconds;
    twoSeconds.Warning = 2s;
    const struct {
        const char* what;
        std::function<void(CheckOutcome&)> change;
        CheckThresholds thresholds;
        std::string headline;
    } cases[] = {
        {"everything passed",
         [&](CheckOutcome& o) { signIns(o, Accepted()); },
         {},
         "4 services up, max 0.004 s, 2 sign-ins OK, cert 365 days"},
        {"the critical before the warnings",
         [](CheckOutcome& o) {
             o.Services[3].Took = 2500ms;
             o.Services[1].Result = ProbeResult::Failed(ProbeFailure::Refused);
             o.Certificate->Expires = Now + 3 * Day;
         },
         twoSeconds, "1/4 services down, 1/4 services slow, cert 3 days left"},
        {"a sign-in refused, DNS warned and unanswered",
         [&](CheckOutcome& o) {
             SignInResult refused;
             refused.Outcome = SignInOutcome::Refused;
             signIns(o, refused);
             // Only the POP3 sign-in stays refused, which gives "1/2 sign-ins failed".
             o.SignIns[1].Result = Accepted();
             dnsWarnings(o);
         },
         {},
         "1/2 sign-ins failed, DNS 1 warnings, DNS 1 unanswered"},
        {"everything down",
         [&](CheckOutcome& o) {
             down(o);
             signIns(o, std::nullopt);
             o.Relay = ProofCheck<RelayFinding>{{"127.0.0.1", 2500, "", std::nullopt}, {}, {}};
             o.RoundTrip = ProofCheck<RoundTripFinding>{
                 {"admin@example.com", "127.0.0.1", 2500, "127.0.0.1", 2501, std::nullopt}, {}, {}};
             dnsWarnings(o);
         },
         {},
         "4/4 services down, 2/2 sign-ins not tried, +3 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CheckOutcome outcome = Found();
        c.change(outcome);

        JudgeCheck(Texts, c.thresholds, outcome);

        EXPECT_EQ(outcome.Headline, c.headline);
        // However many findings there are, the headline never exceeds the room allowed for its
        // state.
        EXPECT_LE(outcome.Headline.size(), HeadlineRoom(outcome.State));
    }
}

}  // namespace
}  // namespace bootwell
