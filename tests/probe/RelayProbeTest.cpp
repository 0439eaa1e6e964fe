// The relay test against loopback servers that answer as a script says:
// what each answer proves, and that nothing is ever sent.
#include "probe/RelayProbe.h"
#include "probe/SmtpStatus.h"

#include "tests/probe/ScriptedMailServer.h"
#include "tests/probe/SocketSteps.h"
#include "tools/loopback/LoopbackServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::Loopback;
using test::Scripted;
using test::ScriptStep;

const std::string Greeting = "220 mail.example.com ESMTP\r\n";
const std::string Ehlo = "EHLO [127.0.0.1]";
const std::string NullSender = "MAIL FROM:<>";
const std::string LocalSender = "MAIL FROM:<postmaster@example.com>";
const std::string Recipient = "RCPT TO:<relay-test@example.net>";
const std::string Ok = "250 2.1.0 Ok\r\n";

RelayResult TryAt(int port)
{
    return RelayProbe(test::ShortTimeout, test::NoResolver())
        .Try({Loopback, port, "", Loopback, "postmaster@example.com", RelayRecipientFor("example.com")});
}

// Both attempts, each refused at RCPT as given.
std::vector<ScriptStep> Attempts(const std::string& first, const std::string& second)
{
    return {{NullSender, Ok}, {Recipient, first}, {"RSET", Ok}, {LocalSender, Ok}, {Recipient, second}, {"RSET", Ok}};
}

TEST(RelayProbe, JudgesByTheEnhancedCodeOfTheReplyThatDecided)
{
    const std::string ehlo = "250-mail.example.com\r\n250 AUTH PLAIN LOGIN\r\n";
    struct Case {
        const char* what;
        std::vector<ScriptStep> steps;
        RelayVerdict verdict;
        std::string sender;
        std::string answer;
    };
    const auto script = [&](std::vector<ScriptStep> attempts) {
        attempts.insert(attempts.begin(), {Ehlo, ehlo});
        return attempts;
    };
    const Case cases[] = {
        {"relay refused", script(Attempts("554 5.7.1 Relay access denied\r\n", "554 5.7.1 Relay access denied\r\n")),
         RelayVerdict::Closed, "<postmaster@example.com>", "554 5.7.1 Relay access denied"},
        {"deferred for want of a sign-in",
         script(Attempts("454 4.7.1 Relay access denied\r\n", "530 5.7.0 Authentication required\r\n")),
         RelayVerdict::Closed, "<postmaster@example.com>", "530 5.7.0 Authentication required"},
        {"taken from the null sender", script({{NullSender, Ok}, {Recipient, "250 2.1.5 Ok\r\n"}, {"RSET", Ok}}),
         RelayVerdict::Relays, "<>", "250 2.1.5 Ok"},
        {"taken only from a local sender", script(Attempts("554 5.7.1 denied\r\n", "251 2.1.5 will forward\r\n")),
         RelayVerdict::Relays, "<postmaster@example.com>", "251 2.1.5 will forward"},
        {"the recipient's domain refused",
         script(Attempts("550 5.1.2 Host unknown\r\n", "554 5.7.1 Relay access denied\r\n")), RelayVerdict::CannotTell,
         "<>", "550 5.1.2 Host unknown"},
        {"no enhanced code", script(Attempts("550 not here\r\n", "550 not here\r\n")), RelayVerdict::CannotTell, "<>",
         "550 not here"},
        {"the sender refused for policy",
         script({{NullSender, "553 5.7.1 Sender refused\r\n"},
                 {"RSET", Ok},
                 {LocalSender, "553 5.7.1 no\r\n"},
                 {"RSET", Ok}}),
         RelayVerdict::Closed, "<postmaster@example.com>", "553 5.7.1 no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server(Scripted(Greeting, c.steps));
        ASSERT_TRUE(server.Listening()) << server.Error();
        const RelayResult result = TryAt(server.Port());
        EXPECT_EQ(result.Verdict, c.verdict);
        EXPECT_EQ(result.Sender, c.sender);
        EXPECT_EQ(result.Answer, c.answer);
        EXPECT_EQ(result.Auth, AuthOffer::Offered);
        ASSERT_TRUE(server.WaitForRecords(1));
        // Never DATA: nothing is sent, whatever the server took.
        EXPECT_EQ(server.Records()[0].Received.find("DATA"), std::string::npos);
        EXPECT_TRUE(server.Records()[0].Received.ends_with("QUIT\r\n"));
    }
}

TEST(RelayProbe, SaysWhatItCouldNotAsk)
{
    const std::string ehlo = "250 mail.example.com\r\n";
    const auto attempts = Attempts("554 5.7.1 denied\r\n", "554 5.7.1 denied\r\n");
    std::vector<ScriptStep> gone = {{Ehlo, ehlo}, {NullSender, test::HangUp}};
    std::vector<ScriptStep> noAuth = {{Ehlo, ehlo}};
    noAuth.insert(noAuth.end(), attempts.begin(), attempts.end());
    struct Case {
        const char* what;
        LoopbackServer::Handler server;
        RelayVerdict verdict;
        AuthOffer auth;
        ProbeFailure why = ProbeFailure::None;
    };
    const Case cases[] = {
        {"hangs up at MAIL", Scripted(Greeting, gone), RelayVerdict::NoAnswer, AuthOffer::NotOffered,
         ProbeFailure::SocketError},
        {"refused at the greeting for policy", Scripted("554 5.7.1 no service for you\r\n", {}), RelayVerdict::Closed,
         AuthOffer::NotAsked},
        {"refused at the greeting", Scripted("554 no SMTP service here\r\n", {}), RelayVerdict::CannotTell,
         AuthOffer::NotAsked},
        {"no AUTH offered", Scripted(Greeting, noAuth), RelayVerdict::Closed, AuthOffer::NotOffered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server(c.server);
        ASSERT_TRUE(server.Listening()) << server.Error();
        const RelayResult result = TryAt(server.Port());
        EXPECT_EQ(result.Verdict, c.verdict);
        EXPECT_EQ(result.Auth, c.auth);
        EXPECT_EQ(result.Why.Failure, c.why);
    }
}

TEST(RelayProbe, AsksARecipientInAReservedDomainThatIsNotTheServers)
{
    EXPECT_EQ(RelayRecipientFor("example.com"), "relay-test@example.net");
    EXPECT_EQ(RelayRecipientFor("mail.EXAMPLE.net"), "relay-test@example.org");
    EXPECT_EQ(RelayRecipientFor(""), "relay-test@example.net");
    EXPECT_EQ(RelayRecipientFor("corp.example"), "relay-test@example.net");
}

TEST(EnhancedStatus, IsReadOnlyWhereItsClassIsTheReplys)
{
    struct Case {
        std::string_view line;
        std::optional<EnhancedStatus> status;
    };
    const Case cases[] = {
        {"554 5.7.1 Relay access denied", EnhancedStatus{5, 7, 1}},
        {"250-2.1.5 Ok", EnhancedStatus{2, 1, 5}},
        {"454 4.7.1 try later", EnhancedStatus{4, 7, 1}},
        {"550 5.1.10 bad", EnhancedStatus{5, 1, 10}},
        {"550 4.7.1 mixed", std::nullopt},
        {"550 5.7 short", std::nullopt},
        {"550 Relay access denied", std::nullopt},
        {"550 5.7.1234 long", std::nullopt},
        {"550 3.7.1 no class", std::nullopt},
        {"550", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<EnhancedStatus> status = EnhancedStatus::Of(c.line);
        ASSERT_EQ(status.has_value(), c.status.has_value()) << c.line;
        if (status) {
            EXPECT_EQ(status->Class, c.status->Class) << c.line;
            EXPECT_EQ(status->Subject, c.status->Subject) << c.line;
            EXPECT_EQ(status->Detail, c.status->Detail) << c.line;
        }
    }
}

}  // namespace
}  // namespace bootwell
