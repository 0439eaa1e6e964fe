// The stand-in's POP3 and SMTP take a sign-in with a mailbox of the
// installation as the server stores it, and nothing else; they carry mail
// to its mailboxes, and relay as system.cfg said when the stand-in started.
#include "probe/MailRoundTrip.h"
#include "probe/MailboxSignIn.h"
#include "probe/RelayProbe.h"
#include "store/digest/Digest.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/standin/StandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace bootwell {
namespace {

constexpr int Timeout = 5;
const std::string Loopback = "127.0.0.1";
const ServiceProbe::Resolver NoLookUp = [](std::string_view) { return std::nullopt; };

class StandInSignInTest : public ::testing::Test {
protected:
    void Start(std::string_view sendauth)
    {
        pop3 = UnusedLoopbackPort();
        smtp = UnusedLoopbackPort();
        admin = UnusedLoopbackPort();
        http = UnusedLoopbackPort();
        install.WriteFile(
            "userauth.cfg",
            test::UserFile("  <user>\r\n" + test::NewMailboxItem("admin", "", "{md5}" + Md5Hex("secret"), 1) +
                           test::NewMailboxItem("bob", "other.org", "{md5}" + Md5Hex("bobs"), 1) + "</user>\r\n"));
        install.WriteFile("domain.cfg", test::DomainFile("  <domain>\r\n" + test::DomainItem("example.com", "1", "1") +
                                                         test::DomainItem("other.org", "0", "1") + "  </domain>\r\n"));
        install.WriteFile("system.cfg", SystemFile(sendauth));
        std::string error;
        standIn = StandIn::Start(install.Dir(), log.get(), error);
        ASSERT_TRUE(standIn) << error;
    }

    std::string SystemFile(std::string_view sendauth) const
    {
        return test::SystemFile({{"smtp", std::to_string(smtp), Loopback},
                                 {"pop3", std::to_string(pop3), Loopback},
                                 {"admin", std::to_string(admin), Loopback},
                                 {"http", std::to_string(http), Loopback}},
                                sendauth);
    }

    SignInOutcome Pop3(std::string_view login, std::string_view password) const
    {
        return signIn.Pop3(Loopback, pop3, login, password).Outcome;
    }
    SignInOutcome Smtp(std::string_view login, std::string_view password) const
    {
        return signIn.Smtp(Loopback, smtp, Loopback, login, password).Outcome;
    }

    ScratchFolder install;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log{std::fopen("/dev/null", "w"), &std::fclose};
    std::unique_ptr<StandIn> standIn;
    MailboxSignIn signIn{Timeout, NoLookUp};
    int pop3 = 0;
    int smtp = 0;
    int admin = 0;
    int http = 0;
};

TEST_F(StandInSignInTest, MailboxesOfTheInstallationSignInWithTheirPasswords)
{
    Start("1");
    EXPECT_EQ(Pop3("admin", "secret"), SignInOutcome::Accepted);
    EXPECT_EQ(Pop3("bob@other.org", "bobs"), SignInOutcome::Accepted);
    EXPECT_EQ(Smtp("admin", "secret"), SignInOutcome::Accepted);
    EXPECT_EQ(Smtp("bob@other.org", "bobs"), SignInOutcome::Accepted);
    for (const auto& [login, password] : {std::pair{"admin", "wrong"}, {"bob", "bobs"}, {"nobody", "secret"}}) {
        EXPECT_EQ(Pop3(login, password), SignInOutcome::Refused) << login;
        EXPECT_EQ(Smtp(login, password), SignInOutcome::Refused) << login;
    }

    // The file is read anew for each sign-in.
    install.WriteFile("userauth.cfg", test::EmptyUserFile());
    EXPECT_EQ(Pop3("admin", "secret"), SignInOutcome::Refused);
}

TEST_F(StandInSignInTest, RelaysAsSystemCfgSaidWhenItStarted)
{
    const auto relay = [this] {
        return RelayProbe(Timeout, NoLookUp)
            .Try({Loopback, smtp, "", Loopback, "postmaster@example.com", RelayRecipientFor("example.com")});
    };
    Start("0");
    RelayResult open = relay();
    EXPECT_EQ(open.Verdict, RelayVerdict::Relays);
    EXPECT_EQ(open.Sender, "<>");
    EXPECT_EQ(open.Auth, AuthOffer::Offered);
    // A setting written under the running server changes nothing until it
    // starts again.
    install.WriteFile("system.cfg", SystemFile("1"));
    EXPECT_EQ(relay().Verdict, RelayVerdict::Relays);

    standIn.reset();
    Start("1");
    const RelayResult closed = relay();
    EXPECT_EQ(closed.Verdict, RelayVerdict::Closed);
    EXPECT_EQ(closed.Sender, "<postmaster@example.com>");
}

TEST_F(StandInSignInTest, MailForAMailboxIsFoundOverPop3AndDeletedThere)
{
    Start("1");
    MailRoundTrip roundTrip(Timeout, NoLookUp);
    roundTrip.PollEvery(std::chrono::milliseconds(10));
    const auto to = [&](std::string_view login, std::string_view address) {
        return roundTrip.Run({Loopback, smtp, Loopback, pop3, Loopback, login, "bobs", address, 0});
    };
    const RoundTripResult delivered = to("bob@other.org", "bob@other.org");
    EXPECT_EQ(delivered.Outcome, RoundTripOutcome::Delivered) << delivered.Answer;
    EXPECT_FALSE(delivered.SentSignedIn);
    EXPECT_EQ(delivered.EarlierRemoved, 0);
    // Deleted: the next round trip finds only its own.
    EXPECT_EQ(to("bob@other.org", "bob@other.org").EarlierRemoved, 0);

    const RoundTripResult unknown = to("bob@other.org", "nobody@other.org");
    EXPECT_EQ(unknown.Outcome, RoundTripOutcome::SendRefused);
    EXPECT_EQ(unknown.Stage, SendStage::Recipient);
    EXPECT_EQ(unknown.Answer, "550 5.1.1 No such mailbox here");
}

}  // namespace
}  // namespace bootwell
