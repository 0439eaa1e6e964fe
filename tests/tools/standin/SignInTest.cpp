// The stand-in's POP3 and SMTP take a sign-in with a mailbox of the
// installation as the server stores it, and nothing else.
#include "probe/MailboxSignIn.h"
#include "store/digest/Digest.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/standin/StandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace bootwell {
namespace {

constexpr int Timeout = 5;
const std::string Loopback = "127.0.0.1";

class StandInSignInTest : public ::testing::Test {
protected:
    void Start(std::string_view sendauth)
    {
        pop3 = UnusedLoopbackPort();
        smtp = UnusedLoopbackPort();
        install.WriteFile(
            "userauth.cfg",
            test::UserFile("  <user>\r\n" + test::NewMailboxItem("admin", "", "{md5}" + Md5Hex("secret"), 1) +
                           test::NewMailboxItem("bob", "other.org", "{md5}" + Md5Hex("bobs"), 1) + "</user>\r\n"));
        install.WriteFile("system.cfg", test::SystemFile({{"smtp", std::to_string(smtp), Loopback},
                                                          {"pop3", std::to_string(pop3), Loopback},
                                                          {"admin", std::to_string(UnusedLoopbackPort()), Loopback},
                                                          {"http", std::to_string(UnusedLoopbackPort()), Loopback}},
                                                         sendauth));
        std::string error;
        standIn = StandIn::Start(install.Dir(), log.get(), error);
        ASSERT_TRUE(standIn) << error;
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
    MailboxSignIn signIn{Timeout, [](std::string_view) { return std::nullopt; }};
    int pop3 = 0;
    int smtp = 0;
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

TEST_F(StandInSignInTest, SmtpOffersAuthenticationOnlyWhenSystemCfgRequiresIt)
{
    Start("0");
    EXPECT_EQ(Smtp("admin", "secret"), SignInOutcome::NotOffered);
    EXPECT_EQ(Pop3("admin", "secret"), SignInOutcome::Accepted);
}

}  // namespace
}  // namespace bootwell
