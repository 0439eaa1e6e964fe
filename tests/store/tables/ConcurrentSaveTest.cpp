// The running server rewrites its files while the wizard changes them: no
// write of either side may be lost without a word.
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"

#include "tests/support/RunningServer.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bootwell {
namespace {

using test::DomainFile;
using test::DomainItem;
using test::Replaced;
using test::RunningServer;
using test::UserFile;

// The primary domain of the server's files here.
const PrimaryDomain Primary("example.com");
constexpr std::string_view Digest = "{md5}5ebe2294ecd0e0f08eab7690d2a6ee69";

MailboxRecord Mailbox(std::string_view name)
{
    MailboxRecord record{};
    record.name.Assign(name);
    record.password.Assign(Digest);
    return record;
}

DomainRecord Domain(std::string_view name)
{
    DomainRecord record{};
    record.domain.Assign(name);
    return record;
}

const std::string Users = UserFile("  <user>\r\n" + test::NewMailboxItem("alice", "", Digest, 1) + "</user>\r\n");
const std::string Domains = DomainFile("  <domain>\r\n" + DomainItem("example.com", "1", "2") + "</domain>\r\n");

// One change of the wizard's, made on a file that the server rewrites once
// while it is being saved.
struct RacedChange {
    const char* what;
    std::string_view file;
    std::string original;
    RunningServer::Edit serverEdit;
    std::function<bool(const std::string& installDir)> change;
};

const std::vector<RacedChange> RacedChanges = {
    {"a mailbox added while the server renames another", MailboxTable::FileName, Users,
     [](const std::string& text) { return Replaced(text, "<name>alice<", "<name>alicia<"); },
     [](const std::string& dir) {
         return MailboxTable(dir, Primary).AddMailbox(Mailbox("carol"), 7).Outcome == AddMailboxOutcome::Added;
     }},
    {"a domain added while the server adds another", DomainTable::FileName, Domains,
     [](const std::string& text) {
         return Replaced(text, "</item>\r\n</domain>", "</item>\r\n" + DomainItem("b.example", "0", "0") + "</domain>");
     },
     [](const std::string& dir) { return DomainTable(dir).AddDomain(Domain("c.example"), Primary).Saved; }},
    {"a domain charged while the server counts a mailbox of its own", DomainTable::FileName, Domains,
     [](const std::string& text) { return Replaced(text, "<usedmailboxtotal>2<", "<usedmailboxtotal>5<"); },
     [](const std::string& dir) { return DomainTable(dir).ChargeDomain("example.com", 0).Saved; }},
};

// Where the system grants the wizard a lease on the file it read, and where
// it grants none (another account's file, Windows): the save must learn of
// the server's write either way.
struct Leases {
    const char* what;
    bool refused;
};
constexpr Leases LeaseCases[] = {{"leases granted", false}, {"leases refused", true}};

TEST(ConcurrentSave, EachChangeIsMadeAgainOnTopOfWhatTheServerWroteMeanwhile)
{
    for (const Leases& leases : LeaseCases) {
        for (const RacedChange& c : RacedChanges) {
            SCOPED_TRACE(std::string(leases.what) + ": " + c.what);
            // What the change makes of the server's text when nothing races it.
            ScratchFolder calm;
            calm.WriteFile(c.file, c.serverEdit(c.original));
            ASSERT_TRUE(c.change(calm.Dir()));

            ScratchFolder raced;
            raced.WriteFile(c.file, c.original);
            bool changed = false;
            {
                RunningServer server(raced.PathOf(c.file), c.serverEdit);
                if (leases.refused) {
                    server.RefuseLeases();
                }
                changed = c.change(raced.Dir());
                EXPECT_EQ(server.WritesMade(), 1);
            }
            EXPECT_TRUE(changed);
            EXPECT_EQ(raced.ReadFile(c.file), calm.ReadFile(c.file));
        }
    }
}

TEST(ConcurrentSave, NameTheServerAddedMeanwhileIsTakenNotAddedTwice)
{
    ScratchFolder install;
    install.WriteFile(MailboxTable::FileName, Users);
    install.WriteFile(DomainTable::FileName, Domains);
    MailboxTable mailboxes(install.Dir(), Primary);
    DomainTable domains(install.Dir());

    {
        RunningServer server(install.PathOf(MailboxTable::FileName), [](const std::string& text) {
            return Replaced(text, "</user>", test::NewMailboxItem("carol", "", Digest, 1) + "</user>");
        });
        EXPECT_EQ(mailboxes.AddMailbox(Mailbox("carol"), 7).Outcome, AddMailboxOutcome::MailboxExists);
    }
    {
        RunningServer server(install.PathOf(DomainTable::FileName), [](const std::string& text) {
            return Replaced(text, "</item>\r\n</domain>",
                            "</item>\r\n" + DomainItem("c.example", "0", "0") + "</domain>");
        });
        EXPECT_FALSE(domains.AddDomain(Domain("c.example"), Primary).Saved);
    }

    const std::string users = install.ReadFile(MailboxTable::FileName);
    EXPECT_EQ(users.find("<name>carol<"), users.rfind("<name>carol<"));
    EXPECT_EQ(users.find("<lastvisittime>7<"), std::string::npos);
    const std::string domainText = install.ReadFile(DomainTable::FileName);
    EXPECT_EQ(domainText.find("c.example"), domainText.rfind("c.example"));
}

TEST(ConcurrentSave, ServerThatWritesEveryTimeWinsAfterTheStatedRoundsAndKeepsItsLastWrite)
{
    for (const Leases& leases : LeaseCases) {
        SCOPED_TRACE(leases.what);
        ScratchFolder install;
        install.WriteFile(MailboxTable::FileName, Users);
        int visits = 0;
        MailboxTable table(install.Dir(), Primary);
        std::string serverLast;
        {
            RunningServer server(
                install.PathOf(MailboxTable::FileName),
                [&](const std::string&) {
                    serverLast =
                        Replaced(Users, "<lastvisittime>1<", "<lastvisittime>" + std::to_string(++visits) + "0<");
                    return serverLast;
                },
                100);
            if (leases.refused) {
                server.RefuseLeases();
            }

            EXPECT_EQ(table.AddMailbox(Mailbox("carol"), 7).Outcome, AddMailboxOutcome::Failed);
            EXPECT_EQ(server.WritesMade(), ConfigFile::MaxChangeRounds);
        }
        EXPECT_EQ(install.ReadFile(MailboxTable::FileName), serverLast);
        // The table holds the file as the server left it, not the lost add.
        EXPECT_FALSE(table.FindMailbox("carol"));
    }
}

TEST(ConcurrentSave, TwoWizardsAtOnceLoseNeitherMailbox)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        ScratchFolder install;
        install.WriteFile(MailboxTable::FileName, Users);
        std::vector<AddMailboxOutcome> results(2);
        std::vector<std::thread> wizards;
        for (std::size_t i = 0; i < results.size(); ++i) {
            wizards.emplace_back([&, i] {
                results[i] =
                    MailboxTable(install.Dir(), Primary).AddMailbox(Mailbox("user" + std::to_string(i)), 7).Outcome;
            });
        }
        for (std::thread& wizard : wizards) {
            wizard.join();
        }

        const std::string users = install.ReadFile(MailboxTable::FileName);
        for (std::size_t i = 0; i < results.size(); ++i) {
            const bool there = users.find("<name>user" + std::to_string(i) + "<") != std::string::npos;
            EXPECT_EQ(there, results[i] == AddMailboxOutcome::Added) << "wizard " << i << ", attempt " << attempt;
        }
    }
}

}  // namespace
}  // namespace bootwell
