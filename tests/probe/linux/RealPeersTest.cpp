// The relay probe and the mail round trip against mail servers no one here
// wrote: Postfix, started from a configuration folder of its own on
// loopback, delivering into a Maildir that Dovecot serves over POP3. The
// relay is probed from inside a network of its own, where loopback also
// holds an address from outside. Root only; skipped, saying why, where
// Postfix or Dovecot is not installed.
#include "probe/MailRoundTrip.h"
#include "probe/RelayProbe.h"

#include "tests/probe/SocketSteps.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/RunningDovecot.h"
#include "tests/support/RunningPostfix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

namespace bootwell {
namespace {

using test::DovecotSettings;
using test::Loopback;
using test::PostfixSettings;
using test::RunningDovecot;
using test::RunningPostfix;
using namespace std::chrono_literals;

constexpr std::string_view HelloName = "probe.example.com";
const std::string Mailbox = std::string(RunningDovecot::Login) + "@" + std::string(RunningPostfix::Domain);
const std::string LocalSender = "postmaster@" + std::string(RunningPostfix::Domain);
// Only bounds a probe that went wrong: the peers answer at once.
constexpr int Patient = 20;
// Polls far more often than the product's two seconds, and a message that
// will not come is given up soon.
constexpr auto Poll = 100ms;
constexpr auto NotComing = 2s;
// A refusal is said at once: only a round trip that went wrong lasts.
constexpr auto RefusalLimit = 5s;
// Postfix's qmgr and virtual deliver a released message in a moment.
constexpr auto DeliveryWait = 10s;

std::string MissingPeers()
{
    std::string missing = RunningPostfix::MissingHere();
    if (missing.empty()) {
        missing = RunningDovecot::MissingHere();
    }
    return missing;
}

PostfixSettings DeliveringTo(const RunningDovecot& dovecot)
{
    PostfixSettings settings;
    settings.Mailbox = Mailbox;
    settings.Maildir = dovecot.Maildir();
    settings.MailAccount = RunningDovecot::MailAccount();
    return settings;
}

RoundTripRequest RequestFor(const RunningPostfix& postfix, const RunningDovecot& dovecot)
{
    RoundTripRequest request;
    request.SmtpHost = Loopback;
    request.SmtpPort = postfix.SmtpPort();
    request.Pop3Host = Loopback;
    request.Pop3Port = dovecot.Pop3Port();
    request.HelloName = HelloName;
    request.Login = RunningDovecot::Login;
    request.Password = RunningDovecot::Password;
    request.Address = Mailbox;
    request.Now = std::time(nullptr);
    return request;
}

RoundTripResult RoundTrip(const RunningPostfix& postfix, const RunningDovecot& dovecot, SocketClock::duration limit)
{
    return MailRoundTrip(Patient, test::NoResolver())
        .PollEvery(Poll)
        .LimitTo(SocketClock::now() + limit)
        .Run(RequestFor(postfix, dovecot));
}

bool AwaitMessages(const RunningDovecot& dovecot, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + DeliveryWait;
    while (dovecot.Messages().size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(Poll);
    }
    return dovecot.Messages().size() >= count;
}

TEST(RealPeers, RoundTripFindsTheMessageTimesItAndDeletesIt)
{
    if (const std::string missing = MissingPeers(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    RunningDovecot dovecot;
    ASSERT_EQ(dovecot.Error(), "");
    RunningPostfix postfix(DeliveringTo(dovecot));
    ASSERT_EQ(postfix.Error(), "");

    const auto started = SocketClock::now();
    const RoundTripResult result = RoundTrip(postfix, dovecot, std::chrono::seconds(Patient));
    const auto took = SocketClock::now() - started;

    ASSERT_EQ(result.Outcome, RoundTripOutcome::Delivered) << result.Answer << result.Why.Detail;
    EXPECT_FALSE(result.SentSignedIn);
    EXPECT_GT(result.Took.count(), 0);
    EXPECT_LE(result.Took, took);
    EXPECT_EQ(result.EarlierRemoved, 0);
    EXPECT_TRUE(dovecot.Messages().empty());
    EXPECT_TRUE(postfix.QueueEmpties());
}

// A message that came after its round trip gave up is the next one's to
// delete, and to count.
TEST(RealPeers, RoundTripDeletesAndCountsTheMessageThatCameLate)
{
    if (const std::string missing = MissingPeers(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    RunningDovecot dovecot;
    ASSERT_EQ(dovecot.Error(), "");
    PostfixSettings settings = DeliveringTo(dovecot);
    settings.DeferDelivery = true;
    RunningPostfix postfix(settings);
    ASSERT_EQ(postfix.Error(), "");

    const RoundTripResult missed = RoundTrip(postfix, dovecot, NotComing);
    EXPECT_EQ(missed.Outcome, RoundTripOutcome::NotArrived) << missed.Answer << missed.Why.Detail;
    EXPECT_EQ(postfix.Queued(), 1U);

    ASSERT_TRUE(postfix.Release());
    ASSERT_TRUE(AwaitMessages(dovecot, 1));
    const RoundTripResult next = RoundTrip(postfix, dovecot, std::chrono::seconds(Patient));
    EXPECT_EQ(next.Outcome, RoundTripOutcome::Delivered) << next.Answer << next.Why.Detail;
    EXPECT_EQ(next.EarlierRemoved, 1);
    EXPECT_TRUE(dovecot.Messages().empty());
}

struct RefusalCase {
    std::string Name;
    bool MailboxUnknown = false;
    bool RefuseExpunge = false;
    RoundTripOutcome Outcome;
    SendStage Stage = SendStage::Greeting;
    std::string Answer;            // how the peer's reply begins
    std::size_t MessagesLeft = 0;  // in the Maildir afterwards
};

// Named in ctest's list, rather than shown as bytes.
void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.Name; }

class RealPeersRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RealPeersRefusal, SaysWhoRefusedWithItsReply)
{
    if (const std::string missing = MissingPeers(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const RefusalCase& refusal = GetParam();
    DovecotSettings dovecotSettings;
    dovecotSettings.RefuseExpunge = refusal.RefuseExpunge;
    RunningDovecot dovecot(dovecotSettings);
    ASSERT_EQ(dovecot.Error(), "");
    PostfixSettings postfixSettings = DeliveringTo(dovecot);
    postfixSettings.MailboxUnknown = refusal.MailboxUnknown;
    RunningPostfix postfix(postfixSettings);
    ASSERT_EQ(postfix.Error(), "");

    const RoundTripResult result = RoundTrip(postfix, dovecot, RefusalLimit);

    EXPECT_EQ(result.Outcome, refusal.Outcome) << result.Answer << result.Why.Detail;
    if (refusal.Outcome == RoundTripOutcome::SendRefused) {
        EXPECT_EQ(result.Stage, refusal.Stage);
    }
    EXPECT_TRUE(result.Answer.starts_with(refusal.Answer)) << result.Answer;
    EXPECT_EQ(dovecot.Messages().size(), refusal.MessagesLeft);
}

INSTANTIATE_TEST_SUITE_P(
    RealPeers, RealPeersRefusal,
    testing::Values(
        RefusalCase{"DeliveryToAnUnknownMailbox", true, false, RoundTripOutcome::SendRefused, SendStage::Recipient,
                    "550 5.1.1 <" + Mailbox + ">: Recipient address rejected: User unknown in virtual mailbox table",
                    0},
        // Dovecot takes DELE, which only marks the message, and refuses at
        // QUIT the expunge it asks for.
        RefusalCase{"DeletionByPop3", false, true, RoundTripOutcome::NotDeleted, SendStage::Greeting,
                    "-ERR [SYS/PERM] Permission denied", 1}),
    [](const testing::TestParamInfo<RefusalCase>& named) { return named.param.Name; });

// What a relay probe in the private network saw, carried out of it.
struct RelaySeen {
    std::string Error;
    RelayVerdict Verdict = RelayVerdict::NoAnswer;
    std::string Answer;
    std::string Sender;
    AuthOffer Auth = AuthOffer::NotAsked;
    std::string Why;
    // What Postfix logged of the probe's session, and what it queued.
    std::string Session;
    bool QueueEmpties = false;
};

constexpr char Field = '\0';

std::string Packed(const RelaySeen& seen)
{
    std::ostringstream text;
    text << seen.Error << Field << static_cast<int>(seen.Verdict) << Field << seen.Answer << Field << seen.Sender
         << Field << static_cast<int>(seen.Auth) << Field << seen.Why << Field << seen.Session << Field
         << seen.QueueEmpties;
    return text.str();
}

RelaySeen Unpacked(const std::string& text)
{
    std::istringstream fields(text);
    RelaySeen seen;
    std::string number;
    std::getline(fields, seen.Error, Field);
    std::getline(fields, number, Field);
    seen.Verdict = static_cast<RelayVerdict>(std::stoi(number));
    std::getline(fields, seen.Answer, Field);
    std::getline(fields, seen.Sender, Field);
    std::getline(fields, number, Field);
    seen.Auth = static_cast<AuthOffer>(std::stoi(number));
    std::getline(fields, seen.Why, Field);
    std::getline(fields, seen.Session, Field);
    std::getline(fields, number, Field);
    seen.QueueEmpties = number == "1";
    return seen;
}

// Starts Postfix trusting `networks` and probes it from `source`, all in
// the private network, where the probe's source may be the outside address.
RelaySeen ProbeRelay(const std::string& networks, std::string_view source)
{
    PostfixSettings settings;
    settings.TrustedNetworks = networks;
    settings.Mailbox = Mailbox;
    settings.Maildir = "/nonexistent/Maildir/";
    RunningPostfix postfix(settings);
    RelaySeen seen;
    seen.Error = postfix.Error();
    if (!seen.Error.empty()) {
        return seen;
    }
    const std::string recipient = RelayRecipientFor(RunningPostfix::Domain);
    RelayRequest request;
    request.Host = Loopback;
    request.Port = postfix.SmtpPort();
    request.Source = source;
    request.HelloName = HelloName;
    request.LocalSender = LocalSender;
    request.Recipient = recipient;
    const RelayResult result = RelayProbe(Patient, test::NoResolver()).Try(request);
    seen.Verdict = result.Verdict;
    seen.Answer = result.Answer;
    seen.Why = result.Why.Detail;
    seen.Sender = result.Sender;
    seen.Auth = result.Auth;
    const std::vector<std::string> sessions = postfix.SessionSummaries(1);
    seen.Session = sessions.empty() ? "" : sessions.back();
    seen.QueueEmpties = postfix.QueueEmpties();
    return seen;
}

struct RelayCase {
    std::string Name;
    std::string TrustedNetworks;
    std::string_view Source;
    RelayVerdict Verdict;
};

void PrintTo(const RelayCase& relay, std::ostream* out) { *out << relay.Name; }

class RealPeersRelay : public testing::TestWithParam<RelayCase> {};

// Never DATA: smtpd's own count of the session's commands has none, and
// nothing reaches its queue, even where it took the recipient.
TEST_P(RealPeersRelay, JudgesPostfixByItsReplyAndNeverSendsData)
{
    if (const std::string missing = RunningPostfix::MissingHere(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    if (const std::string missing = test::PrivateNetworkMissingHere(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const RelayCase& relay = GetParam();

    const test::PrivateRun run =
        test::InPrivateNetwork([&relay] { return Packed(ProbeRelay(relay.TrustedNetworks, relay.Source)); });
    ASSERT_EQ(run.Error, "");
    const RelaySeen seen = Unpacked(run.Said);
    ASSERT_EQ(seen.Error, "");

    EXPECT_EQ(seen.Verdict, relay.Verdict) << seen.Answer << seen.Why;
    if (relay.Verdict == RelayVerdict::Relays) {
        EXPECT_EQ(seen.Answer, "250 2.1.5 Ok");
        EXPECT_EQ(seen.Sender, "<>");
    }
    EXPECT_EQ(seen.Auth, AuthOffer::NotOffered);
    // Postfix saw the client at the source the probe was given.
    const std::string client = relay.Source.empty() ? std::string(Loopback) : std::string(relay.Source);
    EXPECT_TRUE(seen.Session.starts_with("unknown[" + client + "] ")) << seen.Session;
    EXPECT_NE(seen.Session.find(" quit=1"), std::string::npos) << seen.Session;
    EXPECT_EQ(seen.Session.find(" data"), std::string::npos) << seen.Session;
    EXPECT_TRUE(seen.QueueEmpties);
}

constexpr std::string_view FromLoopback = "";

INSTANTIATE_TEST_SUITE_P(RealPeers, RealPeersRelay,
                         testing::Values(RelayCase{"OpenToLoopback", "127.0.0.0/8", FromLoopback, RelayVerdict::Relays},
                                         RelayCase{"ClosedToLoopback", "", FromLoopback, RelayVerdict::Closed},
                                         // Postfix trusts its own loopback, not the client from
                                         // outside: the probe says what that client gets.
                                         RelayCase{"ClosedToAnOutsideAddress", "127.0.0.0/8", test::OutsideAddress,
                                                   RelayVerdict::Closed},
                                         RelayCase{"OpenToAnOutsideAddressItTrusts", "127.0.0.0/8, 192.0.2.2/32",
                                                   test::OutsideAddress, RelayVerdict::Relays}),
                         [](const testing::TestParamInfo<RelayCase>& named) { return named.param.Name; });

}  // namespace
}  // namespace bootwell
