// Signing in with a new mailbox against loopback servers that answer as a
// script says: accepted, refused, silent, hung up, hostile.
#include "probe/MailboxSignIn.h"

#include "tests/probe/ScriptedMailServer.h"
#include "tests/probe/SocketSteps.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::HangUp;
using test::Loopback;
using test::NeverEnding;
using test::NoReply;
using test::Scripted;
using test::ShortTimeout;
using test::Trickled;

constexpr std::string_view Password = "s3cret pass";
MailboxSignIn ShortSignIn() { return MailboxSignIn(ShortTimeout, test::NoResolver()); }

struct Case {
    const char* what;
    LoopbackServer::Handler server;
    SignInOutcome outcome;
    std::string answer;                     // the refusal, as the result holds it
    ProbeFailure why = ProbeFailure::None;  // no answer: the reason
    std::string said = {};                  // how the client's words began, as the server heard them
};

SignInResult Pop3At(int port, std::string_view password = Password)
{
    return ShortSignIn().Pop3(Loopback, port, "admin", password);
}

SignInResult SmtpAt(int port, std::string_view password = Password)
{
    return ShortSignIn().Smtp(Loopback, port, "127.0.0.1", "admin", password);
}

void ExpectSignIn(const Case& c, const std::function<SignInResult(int port)>& signIn, std::string_view said)
{
    SCOPED_TRACE(c.what);
    LoopbackServer server(c.server);
    ASSERT_TRUE(server.Listening()) << server.Error();
    const SignInResult result = signIn(server.Port());
    EXPECT_EQ(result.Outcome, c.outcome);
    EXPECT_EQ(result.Answer, c.answer);
    EXPECT_EQ(result.Why.Failure, c.why);
    if (!said.empty()) {
        // The script ends once the client has gone.
        ASSERT_TRUE(server.WaitForRecords(1));
        ASSERT_EQ(server.Records().size(), 1U);
        EXPECT_EQ(server.Records()[0].Received.substr(0, said.size()), said);
    }
}

TEST(MailboxSignIn, Pop3SaysUserAndPassAndReadsEachAnswer)
{
    const std::string greeting = "+OK Bellwick Server ready\r\n";
    const std::string pass = "PASS " + std::string(Password);
    const Case cases[] = {
        {"accepted", Scripted(greeting, {{"USER admin", "+OK\r\n"}, {pass, "+OK 0 messages\r\n"}}),
         SignInOutcome::Accepted, ""},
        {"refused at PASS", Scripted(greeting, {{"USER admin", "+OK\r\n"}, {pass, "-ERR invalid password\r\n"}}),
         SignInOutcome::Refused, "-ERR invalid password"},
        {"refused at USER", Scripted(greeting, {{"USER admin", "-ERR no such mailbox\r\n"}}), SignInOutcome::Refused,
         "-ERR no such mailbox"},
        {"silent after USER", Scripted(greeting, {{"USER admin", NoReply}}), SignInOutcome::NoAnswer, "",
         ProbeFailure::GreetingTimedOut},
        {"hangs up after USER", Scripted(greeting, {{"USER admin", HangUp}}), SignInOutcome::NoAnswer, "",
         ProbeFailure::SocketError},
    };
    for (const Case& c : cases) {
        ExpectSignIn(
            c, [](int port) { return Pop3At(port); },
            c.outcome == SignInOutcome::Accepted ? "USER admin\r\n" + pass + "\r\nQUIT\r\n" : "USER admin\r\n");
    }
}

TEST(MailboxSignIn, SmtpAuthenticatesOnlyAsTheEhloAnswerOffers)
{
    const std::string greeting = "220 Bellwick Server ready\r\n";
    const std::string ehlo = "EHLO [127.0.0.1]";
    const std::string plain = "AUTH PLAIN AGFkbWluAHMzY3JldCBwYXNz";  // "\0admin\0s3cret pass"
    const Case cases[] = {
        {"AUTH PLAIN",
         Scripted(greeting, {{ehlo, "250-mail.example\r\n250-SIZE 1000\r\n250 AUTH PLAIN LOGIN\r\n"},
                             {plain, "235 2.7.0 accepted\r\n"}}),
         SignInOutcome::Accepted, ""},
        {"AUTH LOGIN in the older spelling",
         Scripted(greeting, {{ehlo, "250-mail.example\r\n250 AUTH=LOGIN\r\n"},
                             {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                             {"YWRtaW4=", "334 UGFzc3dvcmQ6\r\n"},
                             {"czNjcmV0IHBhc3M=", "235 accepted\r\n"}}),
         SignInOutcome::Accepted, ""},
        {"refused", Scripted(greeting, {{ehlo, "250 AUTH PLAIN\r\n"}, {plain, "535 5.7.8 bad credentials\r\n"}}),
         SignInOutcome::Refused, "535 5.7.8 bad credentials"},
        {"only other mechanisms", Scripted(greeting, {{ehlo, "250-mail.example\r\n250 AUTH CRAM-MD5 XOAUTH2\r\n"}}),
         SignInOutcome::NotOffered, ""},
        {"no AUTH at all", Scripted(greeting, {{ehlo, "250 mail.example\r\n"}}), SignInOutcome::NotOffered, ""},
        {"silent after EHLO", Scripted(greeting, {{ehlo, NoReply}}), SignInOutcome::NoAnswer, "",
         ProbeFailure::GreetingTimedOut},
    };
    for (const Case& c : cases) {
        ExpectSignIn(
            c, [](int port) { return SmtpAt(port); }, ehlo + "\r\n");
    }
}

// What came before a command was sent answers nothing that was asked: the
// sign-in stops there, before the password is said, if it can.
TEST(MailboxSignIn, Pop3ReadsEachReplyAsTheAnswerToTheCommandJustSent)
{
    const std::string greeting = "+OK Bellwick Server ready\r\n";
    const std::string pass = "PASS " + std::string(Password);
    const Case cases[] = {
        {"a line after the greeting", Scripted(greeting + "+OK\r\n", {}), SignInOutcome::NotUnderstood, "",
         ProbeFailure::None, "QUIT\r\n"},
        {"two answers to USER", Scripted(greeting, {{"USER admin", "+OK\r\n+OK\r\n"}, {pass, "-ERR invalid\r\n"}}),
         SignInOutcome::NotUnderstood, "", ProbeFailure::None, "USER admin\r\nQUIT\r\n"},
        {"a line after the answer to PASS", Scripted(greeting, {{"USER admin", "+OK\r\n"}, {pass, "+OK\r\n+OK\r\n"}}),
         SignInOutcome::NotUnderstood, "", ProbeFailure::None, "USER admin\r\n" + pass + "\r\nQUIT\r\n"},
        {"a line longer than a line may be", Scripted("+OK " + std::string(5000, 'x') + "\r\n", {}),
         SignInOutcome::NotUnderstood, "", ProbeFailure::None, "QUIT\r\n"},
        {"floods +OK", LoopbackHandlers::Flood(greeting, "+OK\r\n"), SignInOutcome::NotUnderstood, ""},
    };
    for (const Case& c : cases) {
        ExpectSignIn(
            c, [](int port) { return Pop3At(port); }, c.said);
    }
}

TEST(MailboxSignIn, SmtpReadsEachReplyAsTheAnswerToTheCommandJustSent)
{
    const std::string greeting = "220 Bellwick Server ready\r\n";
    const std::string ehlo = "EHLO [127.0.0.1]";
    const std::string plain = "AUTH PLAIN AGFkbWluAHMzY3JldCBwYXNz";
    std::string endless;  // more lines than a reply may have
    for (int i = 0; i < 101; ++i) {
        endless += "250-mail.example\r\n";
    }
    const Case cases[] = {
        {"a reply after the greeting", Scripted(greeting + "250 AUTH PLAIN\r\n", {}), SignInOutcome::NotUnderstood, "",
         ProbeFailure::None, "QUIT\r\n"},
        {"success before AUTH was said",
         Scripted(greeting, {{ehlo, "250 AUTH PLAIN\r\n235 accepted\r\n"}, {plain, "535 bad credentials\r\n"}}),
         SignInOutcome::NotUnderstood, "", ProbeFailure::None, ehlo + "\r\nQUIT\r\n"},
        {"both prompts of AUTH LOGIN at once",
         Scripted(greeting, {{ehlo, "250 AUTH LOGIN\r\n"}, {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n334 UGFzc3dvcmQ6\r\n"}}),
         SignInOutcome::NotUnderstood, "", ProbeFailure::None, ehlo + "\r\nAUTH LOGIN\r\nQUIT\r\n"},
        {"a line after the last reply",
         Scripted(greeting, {{ehlo, "250 AUTH PLAIN\r\n"}, {plain, "235 accepted\r\n250 more\r\n"}}),
         SignInOutcome::NotUnderstood, "", ProbeFailure::None, ehlo + "\r\n" + plain + "\r\nQUIT\r\n"},
        {"a reply that never ends", Scripted(greeting, {{ehlo, endless + "250 AUTH PLAIN\r\n"}}),
         SignInOutcome::NotUnderstood, "", ProbeFailure::None, ehlo + "\r\nQUIT\r\n"},
        {"a reply whose lines give two codes",
         Scripted(greeting, {{ehlo, "250 AUTH PLAIN\r\n"}, {plain, "334-go on\r\n235 accepted\r\n"}}),
         SignInOutcome::NotUnderstood, "", ProbeFailure::None, ehlo + "\r\n" + plain + "\r\nQUIT\r\n"},
        // A server that must shut down says 421 to whatever comes: its answer.
        {"closing before AUTH",
         Scripted(greeting, {{ehlo, "250 AUTH PLAIN\r\n421 4.3.2 shutting down\r\n"}, {plain, "235 accepted\r\n"}}),
         SignInOutcome::Refused, "421 4.3.2 shutting down", ProbeFailure::None, ehlo + "\r\nQUIT\r\n"},
        // A multi-line greeting and EHLO answer are one reply each.
        {"multi-line replies",
         Scripted("220-Bellwick Server\r\n220 ready\r\n",
                  {{ehlo, "250-mail.example\r\n250-PIPELINING\r\n250 AUTH PLAIN\r\n"}, {plain, "235 accepted\r\n"}}),
         SignInOutcome::Accepted, "", ProbeFailure::None, ehlo + "\r\n" + plain + "\r\nQUIT\r\n"},
    };
    for (const Case& c : cases) {
        ExpectSignIn(
            c, [](int port) { return SmtpAt(port); }, c.said);
    }
}

// Each reply comes a byte at a time, each byte well within the time-out; the
// whole reply would take several. The sign-in ends within the time-out as a
// whole and says nothing more.
TEST(MailboxSignIn, EndsWithinItsTimeOutHoweverTheServerTrickles)
{
    const std::string pass = "PASS " + std::string(Password);
    const std::string ehlo = "EHLO [127.0.0.1]";
    const Case pop3[] = {
        {"trickled greeting", Scripted(Trickled("+OK " + NeverEnding), {{"USER admin", "+OK\r\n"}, {pass, "+OK\r\n"}}),
         SignInOutcome::NoAnswer, "", ProbeFailure::GreetingTimedOut},
        {"trickled answer to PASS",
         Scripted("+OK ready\r\n", {{"USER admin", "+OK\r\n"}, {pass, Trickled("+OK " + NeverEnding)}}),
         SignInOutcome::NoAnswer, "", ProbeFailure::GreetingTimedOut},
    };
    for (const Case& c : pop3) {
        ExpectSignIn(
            c, [](int port) { return Pop3At(port); }, c.said);
    }
    const Case smtp[] = {
        {"trickled greeting", Scripted(Trickled("220 " + NeverEnding), {{ehlo, "250 AUTH PLAIN\r\n"}}),
         SignInOutcome::NoAnswer, "", ProbeFailure::GreetingTimedOut},
        {"trickled answer to AUTH",
         Scripted("220 ready\r\n", {{ehlo, "250 AUTH LOGIN\r\n"},
                                    {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                                    {"YWRtaW4=", "334 UGFzc3dvcmQ6\r\n"},
                                    {"czNjcmV0IHBhc3M=", Trickled("235 " + NeverEnding)}}),
         SignInOutcome::NoAnswer, "", ProbeFailure::GreetingTimedOut},
    };
    for (const Case& c : smtp) {
        ExpectSignIn(
            c, [](int port) { return SmtpAt(port); }, c.said);
    }
}

// Masking each occurrence would give a short password away by where the
// masks stand: an answer that holds the password is withheld.
TEST(MailboxSignIn, AnAnswerThatRepeatsThePasswordIsWithheld)
{
    const std::string ehlo = "EHLO [127.0.0.1]";
    // The server's answer to the password, as each way of signing in sends it.
    const auto pop3 = [](std::string_view password, std::string answer) {
        return Scripted("+OK ready\r\n", {{"USER admin", "+OK\r\n"}, {"PASS " + std::string(password), answer}});
    };
    const auto plain = [&](std::string answer) {
        return Scripted("220 ready\r\n",
                        {{ehlo, "250 AUTH PLAIN\r\n"}, {"AUTH PLAIN AGFkbWluAHMzY3JldCBwYXNz", std::move(answer)}});
    };
    const auto login = [&](std::string answer) {
        return Scripted("220 ready\r\n", {{ehlo, "250 AUTH LOGIN\r\n"},
                                          {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                                          {"YWRtaW4=", "334 UGFzc3dvcmQ6\r\n"},
                                          {"czNjcmV0IHBhc3M=", std::move(answer)}});
    };
    const struct {
        const char* what;
        std::string_view password;
        bool smtp;
        LoopbackServer::Handler server;
        bool withheld;
    } cases[] = {
        {"as typed", Password, false, pop3(Password, "-ERR PASS s3cret pass\r\n"), true},
        {"a one-letter password", "e", false, pop3("e", "-ERR Authentication failed\r\n"), true},
        // A report shows only printable ASCII, which would join the pieces.
        {"split by a control character", Password, false, pop3(Password, "-ERR s3c\x1bret pass\r\n"), true},
        {"as AUTH PLAIN sent it", Password, true, plain("535 AGFkbWluAHMzY3JldCBwYXNz is wrong\r\n"), true},
        {"as AUTH LOGIN sent it", Password, true, login("535 czNjcmV0IHBhc3M= is wrong\r\n"), true},
        {"not at all", "e", false, pop3("e", "-ERR bad login\r\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server(c.server);
        const SignInResult result = c.smtp ? SmtpAt(server.Port(), c.password) : Pop3At(server.Port(), c.password);
        EXPECT_EQ(result.Outcome, SignInOutcome::Refused);
        EXPECT_EQ(result.AnswerWithheld, c.withheld);
        EXPECT_EQ(result.Answer.empty(), c.withheld) << result.Answer;
        EXPECT_EQ(result.Why.Detail, "");
    }
}

TEST(MailboxSignIn, WhereNothingCanBeSaidNothingIsTried)
{
    const int unused = UnusedLoopbackPort();
    EXPECT_EQ(ShortSignIn().Pop3(Loopback, unused, "admin", Password).Why.Failure, ProbeFailure::Refused);
    EXPECT_EQ(ShortSignIn().Smtp(Loopback, 99999, "x", "admin", Password).Why.Failure, ProbeFailure::InvalidPort);

    // PASS would end at the line break and send the rest as commands.
    LoopbackServer server(Scripted("+OK\r\n", {}));
    const SignInResult broken = ShortSignIn().Pop3(Loopback, server.Port(), "admin", "a\r\nDELE 1");
    EXPECT_EQ(broken.Outcome, SignInOutcome::NotOffered);
    server.Stop();
    EXPECT_TRUE(server.Records().empty());
}

}  // namespace
}  // namespace bootwell
