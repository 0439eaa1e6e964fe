// The round trip against a loopback mail server whose POP3 misbehaves as a
// test asks: what it finds, what it deletes, and each step's failure.
#include "probe/MailRoundTrip.h"

#include "tests/probe/SocketSteps.h"
#include "text/AsciiText.h"
#include "tools/loopback/LoopbackConnection.h"
#include "tools/loopback/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::Loopback;

constexpr std::string_view Address = "admin@example.com";
constexpr std::string_view Password = "s3cret";
constexpr auto NoLimit = LoopbackConnection::NoLimit;

// How the fake server answers where a test wants it to fail.
struct Faults {
    std::string NullSender = "250 2.1.0 Ok";
    std::string Top = "+OK";
    std::string Dele = "+OK";
    std::string Quit = "+OK bye";
    std::string Pass = "+OK";
    bool Delivers = true;
};

// One mailbox's messages, as its SMTP takes them and its POP3 serves them.
class FakeMailbox {
public:
    explicit FakeMailbox(Faults faults = {}) : faults_(std::move(faults)) {}

    void Put(std::string message)
    {
        const std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    std::vector<std::string> Messages() const
    {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

    LoopbackServer::Handler Smtp()
    {
        return [this](LoopbackConnection& c) {
            c.Send("220 mail.example.com ESMTP\r\n");
            while (const auto line = c.ReadLine(NoLimit)) {
                if (line->starts_with("EHLO")) {
                    c.Send("250-mail.example.com\r\n250 AUTH PLAIN\r\n");
                } else if (line->starts_with("AUTH PLAIN")) {
                    c.Send("235 2.7.0 Ok\r\n");
                } else if (line->starts_with("MAIL FROM:<>")) {
                    c.Send(faults_.NullSender + "\r\n");
                } else if (line->starts_with("MAIL") || line->starts_with("RCPT") || line->starts_with("RSET")) {
                    c.Send("250 2.1.0 Ok\r\n");
                } else if (line->starts_with("DATA")) {
                    c.Send("354 go on\r\n");
                    std::string text;
                    while (const auto body = c.ReadLine(NoLimit)) {
                        if (*body == ".\r\n") {
                            break;
                        }
                        text += *body;
                    }
                    if (faults_.Delivers) {
                        Put(text);
                    }
                    c.Send("250 2.0.0 queued\r\n");
                } else if (line->starts_with("QUIT")) {
                    c.Send("221 bye\r\n");
                    return;
                }
            }
        };
    }

    LoopbackServer::Handler Pop3()
    {
        return [this](LoopbackConnection& c) {
            c.Send("+OK ready\r\n");
            std::vector<std::string> drop;
            std::vector<bool> deleted;
            while (const auto line = c.ReadLine(NoLimit)) {
                const std::string command = line->substr(0, line->size() - 2);
                const std::size_t number = command.size() > 5 ? std::strtoul(command.c_str() + 5, nullptr, 10) : 0;
                const bool known = number >= 1 && number <= drop.size();
                if (command.starts_with("USER")) {
                    c.Send("+OK\r\n");
                } else if (command.starts_with("PASS")) {
                    c.Send(faults_.Pass + "\r\n");
                    drop = Messages();
                    deleted.assign(drop.size(), false);
                } else if (command == "LIST") {
                    std::string list = "+OK\r\n";
                    for (std::size_t i = 0; i < drop.size(); ++i) {
                        list += std::to_string(i + 1) + " " + std::to_string(drop[i].size()) + "\r\n";
                    }
                    c.Send(list + ".\r\n");
                } else if ((command.starts_with("TOP") && faults_.Top == "+OK") || command.starts_with("RETR")) {
                    c.Send(known ? "+OK\r\n" + drop[number - 1] + ".\r\n" : "-ERR no such message\r\n");
                } else if (command.starts_with("TOP")) {
                    c.Send(faults_.Top + "\r\n");
                } else if (command.starts_with("DELE") && known) {
                    deleted[number - 1] = faults_.Dele == "+OK";
                    c.Send(faults_.Dele + "\r\n");
                } else if (command == "QUIT") {
                    if (faults_.Quit.starts_with("+OK")) {
                        Remove(drop, deleted);
                    }
                    c.Send(faults_.Quit + "\r\n");
                    return;
                } else {
                    c.Send("-ERR what\r\n");
                }
            }
        };
    }

private:
    void Remove(const std::vector<std::string>& drop, const std::vector<bool>& deleted)
    {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < drop.size(); ++i) {
            if (deleted[i]) {
                std::erase(messages_, drop[i]);
            }
        }
    }

    Faults faults_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// A test message of an earlier round trip, and a message of someone else's.
const std::string Earlier =
    "Subject: Mail round trip bootwell-round-trip-00\r\nMessage-ID: <bootwell-round-trip-00@example.com>\r\n"
    "Auto-Submitted: auto-generated\r\n\r\nold\r\n";
const std::string Stranger =
    "Subject: Mail round trip bootwell-round-trip-11\r\nMessage-ID: <bootwell-round-trip-11@example.com>\r\n\r\n"
    "not ours: no Auto-Submitted\r\n";

struct Served {
    FakeMailbox mailbox;
    LoopbackServer smtp;
    LoopbackServer pop3;

    explicit Served(Faults faults = {})
        : mailbox(std::move(faults)), smtp(mailbox.Smtp(), {}), pop3(mailbox.Pop3(), {})
    {
    }

    RoundTripResult Run(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        MailRoundTrip roundTrip(test::PatientTimeout, test::NoResolver());
        roundTrip.PollEvery(std::chrono::milliseconds(10)).LimitTo(SocketClock::now() + limit);
        return roundTrip.Run(
            {Loopback, smtp.Port(), Loopback, pop3.Port(), Loopback, "admin", Password, Address, 1'765'000'000});
    }
};

TEST(MailRoundTrip, FindsItsMessageAndDeletesItWithEarlierTestMessages)
{
    Served served;
    served.mailbox.Put(Earlier);
    served.mailbox.Put(Stranger);
    const RoundTripResult result = served.Run();
    EXPECT_EQ(result.Outcome, RoundTripOutcome::Delivered) << result.Answer;
    EXPECT_EQ(result.EarlierRemoved, 1);
    EXPECT_FALSE(result.SentSignedIn);
    // Only a message without the Auto-Submitted header stays.
    EXPECT_EQ(served.mailbox.Messages(), std::vector<std::string>{Stranger});
    ASSERT_TRUE(served.smtp.WaitForRecords(1));
    const std::string sent = served.smtp.Records()[0].Received;
    EXPECT_NE(sent.find("MAIL FROM:<>\r\n"), std::string::npos);
    for (const char* header : {"\r\nDate: Sat, 6 Dec 2025 05:46:40 +0000\r\n", "\r\nAuto-Submitted: auto-generated\r\n",
                               "\r\nMessage-ID: <bootwell-round-trip-", "\r\nFrom: <admin@example.com>\r\n"}) {
        EXPECT_NE(sent.find(header), std::string::npos) << header;
    }
}

TEST(MailRoundTrip, SaysWhereItEnded)
{
    struct Case {
        const char* what;
        Faults faults;
        RoundTripOutcome outcome;
        std::string answer;
        bool signedIn = false;
    };
    const Case cases[] = {
        {"signed in where a sender outside is refused", {.NullSender = "550 5.7.1 sign in first"},
         RoundTripOutcome::Delivered, "", true},
        {"TOP refused: RETR serves", {.Top = "-ERR TOP not here"}, RoundTripOutcome::Delivered, ""},
        {"DELE refused", {.Dele = "-ERR read-only maildrop"}, RoundTripOutcome::NotDeleted, "-ERR read-only maildrop"},
        {"QUIT's update fails", {.Quit = "-ERR some deleted messages not removed"}, RoundTripOutcome::NotDeleted,
         "-ERR some deleted messages not removed"},
        {"maildrop held", {.Pass = "-ERR [IN-USE] maildrop locked"}, RoundTripOutcome::MaildropBusy,
         "-ERR [IN-USE] maildrop locked"},
        {"sign-in refused", {.Pass = "-ERR [AUTH] invalid password"}, RoundTripOutcome::SignInRefused,
         "-ERR [AUTH] invalid password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Served served(c.faults);
        const RoundTripResult result = served.Run();
        EXPECT_EQ(result.Outcome, c.outcome);
        EXPECT_EQ(result.Answer, c.answer);
        EXPECT_EQ(result.SentSignedIn, c.signedIn);
    }
}

TEST(MailRoundTrip, GivesUpAtItsLimitWhenTheMessageNeverCame)
{
    Served served({.Delivers = false});
    const RoundTripResult result = served.Run(std::chrono::milliseconds(100));
    EXPECT_EQ(result.Outcome, RoundTripOutcome::NotArrived);
    EXPECT_LT(result.Took, std::chrono::seconds(5));
    // Polled as often as the interval lets it, each a session of its own.
    ASSERT_TRUE(served.pop3.WaitForRecords(2));
}

}  // namespace
}  // namespace bootwell
