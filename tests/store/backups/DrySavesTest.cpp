#include "store/backups/DrySaves.h"

#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

// A user file with many mailboxes before and after the place a new one goes.
std::string LargeUserFile()
{
    std::string users;
    for (int i = 0; i < 2000; ++i) {
        users += test::NewMailboxItem("user" + std::to_string(i), "example.com", "{md5}0", 1700000000);
    }
    return test::UserFile("  <user>\r\n" + users + "  </user>\r\n");
}

// What a dry run keeps of a change is the part that changes: read back,
// and put between the lines around it, it is exactly what the real save
// writes, however many saves of the file it took.
TEST(DrySaves, KeepsWhatWouldChangeAndReadsItBackAsTheRealSaveWrites)
{
    const PrimaryDomain primary("example.com");
    ScratchFolder dry;
    ScratchFolder real;
    for (const ScratchFolder* folder : {&dry, &real}) {
        folder->WriteFile("domain.cfg", test::EmptyDomainFile());
        folder->WriteFile("userauth.cfg", LargeUserFile());
    }
    const auto change = [&primary](const std::string& dir, FileSaves& saves) {
        DomainTable domains(dir, saves);
        DomainRecord domain{};
        domain.domain.Assign("other.org");
        ASSERT_TRUE(domains.AddDomain(domain, primary).Saved);
        ASSERT_TRUE(domains.ChargeDomain("other.org", 0).Saved);
        MailboxTable mailboxes(dir, primary, saves);
        MailboxRecord box{};
        box.name.Assign("newcomer");
        box.password.Assign("secret");
        ASSERT_EQ(mailboxes.AddMailbox(box, 1700000000).Outcome, AddMailboxOutcome::Added);
    };
    DrySaves saves(dry.Dir());
    change(dry.Dir(), saves);
    change(real.Dir(), FileSaves::Direct());

    for (const char* file : {"domain.cfg", "userauth.cfg"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(saves.Read(dry.PathOf(file)).Text, real.ReadFile(file));
    }
    EXPECT_EQ(dry.ReadFile("userauth.cfg"), LargeUserFile());
    const std::vector<DrySaves::Change> changes = saves.Changes();
    ASSERT_EQ(changes.size(), 2U);
    const DrySaves::Change& users = changes[1];
    EXPECT_EQ(users.Path, dry.PathOf("userauth.cfg"));
    // Three lines on either side of the new mailbox, no more.
    EXPECT_LT(users.After.size(), 1500U);
    const std::string whole = real.ReadFile("userauth.cfg");
    const std::size_t at = whole.find(users.After);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(users.FirstLine, static_cast<std::size_t>(std::count(whole.begin(), whole.begin() + at, '\n')));
    EXPECT_NE(LargeUserFile().find(users.Before), std::string::npos);
}

TEST(DrySaves, AFileGivenItsOwnTextBackIsNoChange)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    DrySaves saves(install.Dir());
    const std::string path = install.PathOf("domain.cfg");
    const ReadResult read = saves.Read(path);
    std::string text = read.Text;
    const auto save = [&](const std::string& next) {
        EXPECT_EQ(saves.Replace(path, next, {read.Snapshot, {text}}).Outcome, ReplaceOutcome::Replaced);
        text = saves.Read(path).Text;
    };

    save(test::EmptyDomainFile() + "<!-- a change -->\r\n");
    EXPECT_EQ(saves.Changes().size(), 1U);
    save(test::EmptyDomainFile());
    EXPECT_EQ(text, test::EmptyDomainFile());
    EXPECT_EQ(saves.Changes().size(), 0U);
}

}  // namespace
}  // namespace bootwell
