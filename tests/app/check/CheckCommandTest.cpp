// bootwell --check against loopback services and a temporary installation:
// each state and its exit code, the lines and the performance data a
// plugin-format reader finds, the certificate, the sign-ins, and what
// makes the check unable to tell.
#include "tests/app/check/CheckFixture.h"

#include "app/host/RunInterrupt.h"
#include "tests/support/SplitGreetings.h"
#include "tools/loopback/DnsStub.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

namespace bootwell {
namespace {

using test::CheckFixture;
using test::CheckPassword;
using test::Pop3Service;
using test::SmtpService;

class CheckCommand : public CheckFixture {};

// The domain's mail comes to this machine, at 192.0.2.2.
std::vector<DnsZone::Record> ZoneWithoutMx()
{
    return {
        {"mail.example.com", DnsZone::A, "192.0.2.2"},
        {"example.com", DnsZone::Txt, "v=spf1 a:mail.example.com -all"},
        {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=reject"},
        {"2.2.0.192.in-addr.arpa", DnsZone::Ptr, "mail.example.com"},
    };
}

DnsZone CompleteZone()
{
    std::vector<DnsZone::Record> records = ZoneWithoutMx();
    records.push_back({"example.com", DnsZone::Mx, "10 mail.example.com"});
    return DnsZone(records);
}

TEST_F(CheckCommand, EveryServiceAnsweringIsOkWithItsFiguresAfterTheBar)
{
    Serve();
    options.Thresholds.Warning = std::chrono::seconds(30);
    options.Thresholds.Critical = std::chrono::milliseconds(59500);

    const Checked checked = Check();

    EXPECT_EQ(checked.ExitCode, 0) << checked.Out;
    EXPECT_EQ(checked.Err, "");
    const test::PluginReading& reading = checked.Reading;
    EXPECT_EQ(reading.Service, "BELLWICK");
    EXPECT_EQ(reading.State, "OK");
    EXPECT_TRUE(reading.Summary.starts_with("4 services up, max ")) << reading.Summary;
    EXPECT_NE(reading.Summary.find(", cert 365"), std::string::npos) << reading.Summary;
    ASSERT_EQ(reading.Lines.size(), 6u) << checked.Out;
    const std::string labels[] = {"SMTP", "POP3", "ADMIN", "HTTP"};
    const std::string names[] = {"smtp", "pop3", "admin", "http"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(reading.Lines[i].starts_with("[OK] " + Where(labels[i], names[i]) + ": answered in "))
            << reading.Lines[i];
        const test::PerformanceValue* value = reading.Find(names[i]);
        ASSERT_NE(value, nullptr) << names[i];
        EXPECT_NE(value->Value, "U");
        EXPECT_EQ(value->Unit, "s");
        EXPECT_EQ(value->Warning, "30");
        EXPECT_EQ(value->Critical, "59.5");
        EXPECT_EQ(value->Minimum, "0");
    }
    // system.cfg requires authentication: the relay is tested, and closed.
    EXPECT_EQ(reading.Lines[4], "[OK] " + Where("SMTP", "smtp") +
                                    " refuses to relay for a client at 127.0.0.1 (loopback) that did not sign in: "
                                    "the relay is closed.");
    EXPECT_TRUE(reading.Lines[5].starts_with("[OK] " + Where("ADMIN", "admin") + ": the certificate is valid until "))
        << reading.Lines[5];
    // The loopback servers' certificate is valid for ten years from its making.
    const test::PerformanceValue* days = reading.Find("admin_cert_days");
    ASSERT_NE(days, nullptr);
    EXPECT_GE(std::stoi(days->Value), 3650);
    EXPECT_EQ(days->Unit, "");
    EXPECT_EQ(days->Warning, "14:");
    EXPECT_EQ(days->Critical, "0:");
    EXPECT_EQ(reading.Performance.size(), 5u);
}

// Each state with its exit code, the first line counting what is wrong,
// the critical first, and a line saying what.
TEST_F(CheckCommand, EachFindingGivesItsStateAndTheFirstLineNamesIt)
{
    using namespace std::chrono_literals;
    const auto slowPop3 = Pop3Service("+OK\r\n", 400ms);
    const struct {
        std::string what;
        Services services;
        std::optional<std::chrono::microseconds> warning;
        std::optional<std::chrono::microseconds> critical;
        int exitCode;
        std::string state;
        // The start of the first line's text; what the line that says it
        // holds.
        std::string headline;
        std::string line;
    } cases[] = {
        {"a service slower than --warning", Services().Pop3(slowPop3), 100ms, std::nullopt, 1, "WARNING",
         "services slow", "POP3 127.0.0.1:{pop3}: answered in 0."},
        {"a service slower than --critical", Services().Pop3(slowPop3), 50ms, 100ms, 2, "CRITICAL", "services slow",
         "POP3 127.0.0.1:{pop3}: answered in 0."},
        {"a service that does not answer", Services().Without("pop3"), std::nullopt, std::nullopt, 2, "CRITICAL",
         "1/4 services down", "POP3 127.0.0.1:{pop3}: nothing listens there (connection refused)"},
        {"another program's greeting",
         Services().Smtp(LoopbackHandlers::Greeting({"220 mx.example.com ESMTP Postfix\r\n"})), std::nullopt,
         std::nullopt, 2, "CRITICAL", "1/4 services down",
         "SMTP 127.0.0.1:{smtp} answered, but not as Bellwick Server: \"220 mx.example.com ESMTP"},
        {"the critical before the warning", Services().Pop3(slowPop3).Without("smtp"), 100ms, std::nullopt, 2,
         "CRITICAL", "1/4 services down, ", "SMTP 127.0.0.1:{smtp}: nothing listens there (connection refused)"},
    };
    // Time enough for the slow service, whatever else the machine does.
    options.TimeoutSeconds = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.services);
        options.Thresholds.Warning = c.warning;
        options.Thresholds.Critical = c.critical;

        const Checked checked = Check();

        EXPECT_EQ(checked.ExitCode, c.exitCode) << checked.Out;
        EXPECT_EQ(checked.Reading.State, c.state);
        std::string expected = c.line;
        for (const std::string_view name : {"smtp", "pop3"}) {
            const std::string mark = "{" + std::string(name) + "}";
            if (const std::size_t at = expected.find(mark); at != std::string::npos) {
                expected.replace(at, mark.size(), std::to_string(PortOf(name)));
            }
        }
        // Another service may be slow too on a busy machine: it would only
        // count among the slow ones.
        EXPECT_NE(checked.Reading.Summary.find(c.headline), std::string::npos) << checked.Reading.Summary;
        const auto named =
            std::find_if(checked.Reading.Lines.begin(), checked.Reading.Lines.end(),
                         [&](const std::string& line) { return line.find(expected) != std::string::npos; });
        ASSERT_NE(named, checked.Reading.Lines.end()) << checked.Out;
        EXPECT_TRUE(named->starts_with("[" + c.state + "] ")) << *named;
    }
}

TEST_F(CheckCommand, ASlowServiceShowsTheLimitItPassed)
{
    using namespace std::chrono_literals;
    Serve(Services().Pop3(Pop3Service("+OK\r\n", 300ms)));
    options.Thresholds.Warning = 100ms;
    options.TimeoutSeconds = 5;

    const Checked checked = Check();

    EXPECT_EQ(checked.ExitCode, 1);
    EXPECT_NE(checked.Out.find(", more than 0.1 s.\n"), std::string::npos) << checked.Out;
    const test::PerformanceValue* pop3 = checked.Reading.Find("pop3");
    ASSERT_NE(pop3, nullptr);
    EXPECT_GE(std::stod(pop3->Value), 0.3);
    EXPECT_EQ(pop3->Warning, "0.1");
    EXPECT_EQ(pop3->Critical, "");
}

// A service that did not answer has no time: "U", which monitoring reads
// as not measured; without the admin service no certificate is read.
TEST_F(CheckCommand, WhatCouldNotBeMeasuredIsU)
{
    Serve(Services().Without("admin"));

    const Checked checked = Check();

    EXPECT_EQ(checked.ExitCode, 2);
    EXPECT_EQ(checked.Reading.Find("admin")->Value, "U");
    EXPECT_EQ(checked.Reading.Find("admin")->Unit, "");
    EXPECT_EQ(checked.Reading.Find("admin_cert_days")->Value, "U");
    EXPECT_EQ(checked.Reading.Lines.size(), 5u) << checked.Out;
}

// Certificates made to end a few days from now and a few days ago, so
// that no test depends on a date that can pass.
TEST_F(CheckCommand, CertificateNearItsEndWarnsAndOneThatEndedIsCritical)
{
    const std::chrono::seconds halfDay = Day / 2;
    const struct {
        std::chrono::seconds endsIn;
        int certificateDays;
        int exitCode;
        std::string days;
        std::string line;
    } cases[] = {
        {3 * Day + halfDay, 14, 1, "3", "[WARNING] ADMIN 127.0.0.1:{admin}: the certificate is valid until "},
        {3 * Day + halfDay, 3, 0, "3", "[OK] ADMIN 127.0.0.1:{admin}: the certificate is valid until "},
        {-(2 * Day + halfDay), 14, 2, "-3", "[CRITICAL] ADMIN 127.0.0.1:{admin}: the certificate expired on "},
        {-(2 * Day + halfDay), 0, 2, "-3", "[CRITICAL] ADMIN 127.0.0.1:{admin}: the certificate expired on "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days + " days, --cert-days " + std::to_string(c.certificateDays));
        Serve(Services().AdminCertificateEndsIn(c.endsIn));
        options.Thresholds.CertificateDays = c.certificateDays;

        const Checked checked = Check();

        EXPECT_EQ(checked.ExitCode, c.exitCode) << checked.Out;
        const test::PerformanceValue* days = checked.Reading.Find("admin_cert_days");
        ASSERT_NE(days, nullptr);
        EXPECT_EQ(days->Value, c.days);
        EXPECT_EQ(days->Warning, std::to_string(c.certificateDays) + ":");
        std::string line = c.line;
        line.replace(line.find("{admin}"), 7, std::to_string(PortOf("admin")));
        ASSERT_EQ(checked.Reading.Lines.size(), 6u);
        EXPECT_TRUE(checked.Reading.Lines[5].starts_with(line)) << checked.Reading.Lines[5];
        // The admin service answered all the same: its handshake completed.
        EXPECT_TRUE(checked.Reading.Lines[2].starts_with("[OK] ")) << checked.Reading.Lines[2];
    }
}

// Clients refuse a certificate before its start as after its end: its
// start is what the line names, however many days it has left.
TEST_F(CheckCommand, ACertificateNotValidYetIsCriticalWithItsStart)
{
    Serve(Services().AdminCertificateStartsIn(2 * Day));
    options.Format = CheckFormat::Plugin;

    const Checked checked = Check();

    EXPECT_EQ(checked.ExitCode, 2) << checked.Out;
    EXPECT_TRUE(checked.Out.starts_with("BELLWICK CRITICAL - cert not yet valid |")) << checked.Out;
    ASSERT_EQ(checked.Reading.Lines.size(), 6u);
    const std::string& line = checked.Reading.Lines[5];
    EXPECT_TRUE(line.starts_with("[CRITICAL] " + Where("ADMIN", "admin") + ": the certificate is not valid before "))
        << line;
    // Its start, the same on every machine: in two days, at the moment the
    // server made it.
    const std::time_t start = std::time(nullptr) + 2 * Day.count();
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&start));
    EXPECT_NE(line.find(day), std::string::npos) << line;
    EXPECT_TRUE(checked.Reading.Lines[2].starts_with("[OK] ")) << checked.Reading.Lines[2];

    options.Format = CheckFormat::Prometheus;
    EXPECT_NE(
        Check().Out.find("bellwick_finding_state{part=\"certificate\",name=\"admin\",reason=\"not-yet-valid\"} 2"),
        std::string::npos);
}

TEST_F(CheckCommand, SignsInAtPop3AndAtSmtpWhereSystemCfgRequiresIt)
{
    WithMailbox();
    Serve();

    const Checked checked = Check(std::string(CheckPassword) + "\n");

    EXPECT_EQ(checked.ExitCode, 0) << checked.Out;
    EXPECT_NE(checked.Reading.Summary.find(", 2 sign-ins OK, "), std::string::npos) << checked.Reading.Summary;
    ASSERT_EQ(checked.Reading.Lines.size(), 8u) << checked.Out;
    EXPECT_EQ(checked.Reading.Lines[4], "[OK] " + Where("POP3", "pop3") + ": signed in.");
    EXPECT_EQ(checked.Reading.Lines[5], "[OK] " + Where("SMTP", "smtp") + ": signed in.");
    // As the server stores the primary domain's mailbox: its name alone.
    EXPECT_TRUE(Received("pop3", "USER admin\r\n"));

    Serve(Services().WithoutSmtpAuthentication());
    const Checked withoutAuthentication = Check(std::string(CheckPassword) + "\n");
    EXPECT_EQ(withoutAuthentication.ExitCode, 0) << withoutAuthentication.Out;
    EXPECT_EQ(withoutAuthentication.Reading.Lines.size(), 6u) << withoutAuthentication.Out;
}

TEST_F(CheckCommand, ARefusedASilentOrAnUntriedSignInIsCritical)
{
    WithMailbox();
    const struct {
        std::string what;
        Services services;
        std::string line;
    } cases[] = {
        {"refused", Services().Pop3(Pop3Service("-ERR [AUTH] invalid | login\r\n")),
         "[CRITICAL] POP3 sign-in 127.0.0.1:{pop3}: refused the sign-in: \"-ERR [AUTH] invalid / login\""},
        // The service answered its probe: the time-out is the sign-in's.
        {"silent", Services().Pop3(Pop3Service("")),
         "[CRITICAL] POP3 sign-in 127.0.0.1:{pop3}: no answer within the time-out."},
        {"refused at SMTP", Services().Smtp(SmtpService("535 5.7.8 Authentication credentials invalid\r\n")),
         "[CRITICAL] SMTP sign-in 127.0.0.1:{smtp}: refused the sign-in: \"535 5.7.8 Authentication credentials "
         "invalid\""},
        {"not tried", Services().Without("pop3"),
         "[CRITICAL] POP3 127.0.0.1:{pop3}: no sign-in tried, since the service did not answer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.services);

        const Checked checked = Check(std::string(CheckPassword) + "\n");

        EXPECT_EQ(checked.ExitCode, 2) << checked.Out;
        std::string line = c.line;
        for (const std::string_view name : {"smtp", "pop3"}) {
            const std::string mark = "{" + std::string(name) + "}";
            if (const std::size_t at = line.find(mark); at != std::string::npos) {
                line.replace(at, mark.size(), std::to_string(PortOf(name)));
            }
        }
        const auto found = std::find_if(checked.Reading.Lines.begin(), checked.Reading.Lines.end(),
                                        [&](const std::string& l) { return l.starts_with(line); });
        EXPECT_NE(found, checked.Reading.Lines.end()) << checked.Out;
    }
}

// Whatever keeps the check from telling is UNKNOWN: one first line in the
// same format, saying why, and nothing probed.
TEST_F(CheckCommand, WhatKeepsTheCheckFromTellingIsUnknown)
{
    Serve();
    const std::string folder = install.Dir().substr(0, install.Dir().size() - 1);
    const struct {
        std::string what;
        std::string mailbox;
        std::string domain;
        std::string input;
        std::string line;
    } cases[] = {
        {"no password on standard input", "admin", "example.com", "",
         "BELLWICK UNKNOWN - no password on standard input\n"},
        {"an empty password", "admin", "example.com", "\n", "BELLWICK UNKNOWN - the password is empty\n"},
        {"a password with a NUL byte", "admin", "example.com", std::string("a\0b\n", 4),
         "BELLWICK UNKNOWN - the password contains a NUL byte\n"},
        {"a password no mailbox has", "admin", "example.com", std::string(2000, 'x'),
         "BELLWICK UNKNOWN - the password is longer than 32 bytes\n"},
        {"a mailbox the server cannot have", "ad min", "example.com", "x\n",
         "BELLWICK UNKNOWN - Mailbox name contains invaild char(s)! --mailbox ad min: a mailbox name takes only "
         "ASCII letters, digits, ., _ and -\n"},
        {"a mailbox given as an address", "admin@example.com", "", "x\n",
         "BELLWICK UNKNOWN - Mailbox name contains invaild char(s)! --mailbox admin@example.com: a mailbox name "
         "takes only ASCII letters, digits, ., _ and -, the domain goes in --domain: --mailbox admin --domain "
         "example.com\n"},
        // The first line holds none of the signs Nagios drops from notifications.
        {"a domain mail cannot reach", "admin", "exa-.com", "x\n",
         "BELLWICK UNKNOWN - Mailbox name contains invaild char(s)! --domain exa-.com: a label may not end with "
         "-\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.Mailbox = c.mailbox;
        options.Domain = c.domain;
        options.NoDns = true;

        const Checked checked = Check(c.input);

        EXPECT_EQ(checked.ExitCode, 3);
        EXPECT_EQ(checked.Out, c.line);
        EXPECT_EQ(checked.Err, "");
    }
    for (const auto& server : servers) {
        EXPECT_TRUE(server->Records().empty());
    }

    install.WriteFile("system.cfg", "");
    std::remove(install.PathOf("system.cfg").c_str());
    options = {};
    const Checked noServer = Check();
    EXPECT_EQ(noServer.ExitCode, 3);
    EXPECT_EQ(noServer.Out, "BELLWICK UNKNOWN - no Bellwick server in " + folder + ": system.cfg is missing\n");
}

// A server's words go into the lines as they came, but never a '|', which
// would start the performance data, nor a line break.
TEST_F(CheckCommand, NothingAServerSaysBreaksTheFormat)
{
    Serve(Services().Smtp(LoopbackHandlers::Greeting({"220 evil | smtp=99s;1;2;0 \r\n"})));

    const Checked checked = Check();

    EXPECT_EQ(checked.ExitCode, 2);
    EXPECT_EQ(std::count(checked.Out.begin(), checked.Out.end(), '|'), 1) << checked.Out;
    EXPECT_NE(checked.Out.find("\"220 evil / smtp=99s;1;2;0 \""), std::string::npos) << checked.Out;
    EXPECT_NE(checked.Reading.Find("smtp")->Value, "99");
    EXPECT_EQ(checked.Reading.Performance.size(), 5u);
}

TEST_F(CheckCommand, DnsVerdictsMissingOrWrongWarnAndAQuestionWithoutAnswerIsUnknown)
{
    Serve();
    options.Domain = "example.com";
    const struct {
        std::string what;
        DnsZone zone;
        DnsStub::Behaviour behaviour;
        int exitCode;
        std::string line;
    } cases[] = {
        {"every record in place", CompleteZone(), DnsStub::Behaviour::Answer, 0,
         "[OK] DNS for example.com: MX: mail.example.com (10) -> 192.0.2.2, this machine."},
        {"no MX", DnsZone(ZoneWithoutMx()), DnsStub::Behaviour::Answer, 1, "[WARNING] DNS for example.com: MX: none"},
        {"a resolver that fails", CompleteZone(), DnsStub::Behaviour::ServerFailure, 3,
         "[UNKNOWN] DNS for example.com: No answer from 127.0.0.1:"},
        {"a resolver that refuses", CompleteZone(), DnsStub::Behaviour::Refused, 3,
         "[UNKNOWN] DNS for example.com: No answer from 127.0.0.1:"},
        {"a silent resolver", CompleteZone(), DnsStub::Behaviour::Silent, 3,
         "[UNKNOWN] DNS for example.com: No answer from 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DnsStub stub(c.zone);
        ASSERT_TRUE(stub.Listening()) << stub.Error();
        stub.SetBehaviour(c.behaviour);
        options.DnsServer = DnsServerAddress::Parse(stub.Address()).Server;

        const Checked checked = Check();

        EXPECT_EQ(checked.ExitCode, c.exitCode) << checked.Out;
        const auto found = std::find_if(checked.Reading.Lines.begin(), checked.Reading.Lines.end(),
                                        [&](const std::string& line) { return line.starts_with(c.line); });
        EXPECT_NE(found, checked.Reading.Lines.end()) << checked.Out;
        // Only where every question was answered is nothing missing or wrong.
        EXPECT_EQ(checked.Reading.Summary.ends_with(", DNS OK"), c.exitCode == 0) << checked.Reading.Summary;
        if (c.exitCode == 3) {
            EXPECT_TRUE(checked.Reading.Summary.starts_with("DNS ") && checked.Reading.Summary.ends_with(" unanswered"))
                << checked.Reading.Summary;
            // Every service answered all the same, and says so.
            EXPECT_EQ(std::count_if(checked.Reading.Lines.begin(), checked.Reading.Lines.end(),
                                    [](const std::string& line) { return line.starts_with("[OK] "); }),
                      6);
        }
    }
}

// A finding outweighs what could not be told: a service down with DNS
// silent is CRITICAL, and the summary names both, the critical first.
TEST_F(CheckCommand, WhatCouldNotBeToldIsUnknownOnlyWhereNothingWasFound)
{
    Serve(Services().Without("pop3"));
    options.Domain = "example.com";
    DnsStub stub(CompleteZone());
    stub.SetBehaviour(DnsStub::Behaviour::Refused);
    options.DnsServer = DnsServerAddress::Parse(stub.Address()).Server;

    const Checked checked = Check();

    EXPECT_EQ(checked.ExitCode, 2) << checked.Out;
    EXPECT_TRUE(checked.Reading.Summary.starts_with("1/4 services down, DNS ")) << checked.Reading.Summary;
    EXPECT_TRUE(checked.Reading.Summary.ends_with(" unanswered")) << checked.Reading.Summary;
}

// The JSON object and the Prometheus figures carry the same state.
TEST_F(CheckCommand, UnansweredDnsIsUnknownInEveryForm)
{
    Serve();
    options.Domain = "example.com";
    DnsStub stub(CompleteZone());
    stub.SetBehaviour(DnsStub::Behaviour::ServerFailure);
    options.DnsServer = DnsServerAddress::Parse(stub.Address()).Server;

    options.Format = CheckFormat::Json;
    const Checked json = Check();
    EXPECT_EQ(json.ExitCode, 3);
    const nlohmann::json object = nlohmann::json::parse(json.Out);
    EXPECT_EQ(object["state"], "UNKNOWN");
    EXPECT_EQ(object["exitCode"], 3);
    EXPECT_EQ(object["services"].size(), 4u);
    EXPECT_EQ(object["dns"]["state"], "UNKNOWN");
    EXPECT_EQ(object["dns"]["everyQuestionAnswered"], false);
    EXPECT_EQ(object["dns"]["lines"][0]["state"], "UNKNOWN");
    EXPECT_FALSE(object["thresholds"].is_null());

    options.Format = CheckFormat::Prometheus;
    const Checked prometheus = Check();
    EXPECT_EQ(prometheus.ExitCode, 3);
    EXPECT_NE(prometheus.Out.find("\nbellwick_check_state 3\n"), std::string::npos) << prometheus.Out;
    EXPECT_NE(prometheus.Out.find("\nbellwick_dns_answered 0\n"), std::string::npos) << prometheus.Out;
    EXPECT_NE(prometheus.Out.find("\nbellwick_service_up{service=\"smtp\"} 1\n"), std::string::npos) << prometheus.Out;

    stub.SetBehaviour(DnsStub::Behaviour::Answer);
    const Checked answered = Check();
    EXPECT_EQ(answered.ExitCode, 0) << answered.Out;
    EXPECT_NE(answered.Out.find("\nbellwick_dns_answered 1\n"), std::string::npos) << answered.Out;
}

// The mail services' greetings are read whole, however TCP cuts them up,
// as the run's probe reads them.
TEST_F(CheckCommand, GreetingsThatArriveInPiecesAreReadWhole)
{
    // Time to spare: only a check that went wrong would wait for it.
    options.TimeoutSeconds = test::PatientTimeout;
    for (const test::SplitGreeting& c : test::SplitGreetings()) {
        SCOPED_TRACE(c.What);
        // Without the relay test, which the split greeting's scripts do not answer.
        Serve(Services().Smtp(c.Smtp).Pop3(c.Pop3).WithoutSmtpAuthentication());

        const Checked checked = Check();

        EXPECT_EQ(checked.ExitCode, 0) << checked.Out;
        ASSERT_GE(checked.Reading.Lines.size(), 2u) << checked.Out;
        EXPECT_TRUE(checked.Reading.Lines[0].starts_with("[OK] " + Where("SMTP", "smtp"))) << checked.Out;
        EXPECT_TRUE(checked.Reading.Lines[1].starts_with("[OK] " + Where("POP3", "pop3"))) << checked.Out;
    }
}

// Web mail must answer as HTTP: a HEAD request for the start page, on the
// address and port probed; a port that takes the connection and says
// nothing is no web mail.
TEST_F(CheckCommand, WebMailThatGivesNoHttpAnswerIsCritical)
{
    Serve(Services().Http(LoopbackHandlers::Silent()));

    const Checked checked = Check();

    EXPECT_EQ(checked.ExitCode, 2) << checked.Out;
    ASSERT_EQ(checked.Reading.Lines.size(), 6u) << checked.Out;
    // The port's holder may follow: here, this test program.
    EXPECT_TRUE(checked.Reading.Lines[3].starts_with("[CRITICAL] " + Where("HTTP", "http") +
                                                     ": accepted the connection, but gave no HTTP answer"))
        << checked.Reading.Lines[3];
    EXPECT_EQ(checked.Reading.Find("http")->Value, "U");
    ASSERT_TRUE(servers[3]->WaitForRecords(1));
    EXPECT_EQ(servers[3]->Records()[0].Received,
              "HEAD / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(PortOf("http")) + "\r\nConnection: close\r\n\r\n");
}

// Every part of the check shares one deadline, a second before the
// time-out, so that a scheduler that gives up at the time-out reads the
// check's own line. A sign-in waits for its own service's probe alone: web
// mail silent to the end does not take the POP3 sign-in's time. Had each
// stage its own time-out, this check would take four times as long.
TEST_F(CheckCommand, TheWholeCheckEndsASecondBeforeTheTimeOut)
{
    WithMailbox();
    Serve(Services().Http(LoopbackHandlers::Silent()).Smtp(SmtpService("")));
    options.TimeoutSeconds = 2;
    const auto started = std::chrono::steady_clock::now();

    const Checked checked = Check(std::string(CheckPassword) + "\n");

    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(checked.ExitCode, 2) << checked.Out;
    EXPECT_GE(took, NetworkTime(options.TimeoutSeconds));
    // A generous bound: the check ends within a second here.
    EXPECT_LT(took, std::chrono::milliseconds(1900));
    ASSERT_EQ(checked.Reading.Lines.size(), 8u) << checked.Out;
    EXPECT_EQ(checked.Reading.Lines[4], "[OK] " + Where("POP3", "pop3") + ": signed in.");
    EXPECT_EQ(checked.Reading.Lines[5],
              "[CRITICAL] " + Where("SMTP sign-in", "smtp") + ": no answer within the time-out.");
    // The relay test follows the sign-in, with what is left of the same
    // deadline: closed, or no answer where nothing was left.
    EXPECT_NE(checked.Reading.Lines[6].find(" relay"), std::string::npos) << checked.Out;
}

// Interrupted, the check says so at once in the form asked for, however
// long it would still have waited.
TEST_F(CheckCommand, InterruptedItSaysSoAtOnceInTheFormAskedFor)
{
    std::atomic<bool> connected{false};
    Serve(Services().Smtp([&connected](LoopbackConnection& connection) {
        connected = true;
        connection.ReadUntilClosed();
    }));
    options.TimeoutSeconds = 60;
    const struct {
        CheckFormat format;
        std::string out;
    } forms[] = {
        {CheckFormat::Plugin, "BELLWICK UNKNOWN - interrupted\n"},
        {CheckFormat::Json, "{\n  \"state\": \"UNKNOWN\",\n  \"exitCode\": 3,\n  \"summary\": \"interrupted\",\n"},
        {CheckFormat::Prometheus,
         "# BELLWICK UNKNOWN - interrupted\n"
         "# HELP bellwick_check_state The check's state: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.\n"
         "# TYPE bellwick_check_state gauge\n"
         "bellwick_check_state 3\n"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.out);
        options.Format = form.format;
        connected = false;
        RunInterrupt interrupt;
        environment.Interrupt = &interrupt;
        std::thread stopper([&] {
            while (!connected) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            interrupt.Raise(RunInterrupt::InterruptedExit);
        });
        const auto started = std::chrono::steady_clock::now();

        const Checked checked = Check();

        stopper.join();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(checked.ExitCode, 3);
        EXPECT_TRUE(checked.Out.starts_with(form.out)) << checked.Out;
        EXPECT_EQ(checked.Err, "");
    }
}

// Every file and folder of the installation, with its bytes and when it
// was last written.
std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> Listing(const ScratchFolder& folder)
{
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Dir())) {
        const std::string relative = std::filesystem::relative(entry.path(), folder.Dir()).generic_string();
        listing[relative] = {entry.is_regular_file() ? folder.ReadFile(relative) : std::string("(folder)"),
                             std::filesystem::last_write_time(entry.path())};
    }
    return listing;
}

// Nothing written, made or taken away, whatever the check found: no
// backup folder, no temporary file.
TEST_F(CheckCommand, ChangesNothingInTheInstallation)
{
    install.WriteFile("language/english.ini", "[InitResult]\n400=%s %s:%s: answered in %s s.\n");
    Serve(Services().Pop3(Pop3Service("-ERR no\r\n")).Without("http"));
    WithMailbox();
    options.NoDns = false;
    DnsStub stub(CompleteZone());
    options.DnsServer = DnsServerAddress::Parse(stub.Address()).Server;
    const auto before = Listing(install);

    const Checked checked = Check(std::string(CheckPassword) + "\n");

    EXPECT_EQ(checked.ExitCode, 2) << checked.Out;
    EXPECT_EQ(Listing(install), before);
}

}  // namespace
}  // namespace bootwell
