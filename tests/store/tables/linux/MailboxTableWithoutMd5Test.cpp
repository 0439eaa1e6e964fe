#include "store/tables/MailboxTable.h"
#include "tests/support/FipsOnlyDigests.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

constexpr const char* File = "userauth.cfg";
constexpr const char* Digested = "{md5}5ebe2294ecd0e0f08eab7690d2a6ee69";  // "secret"

// Where the platform offers no MD5, a password that needs it is refused
// and nothing is written; one that already is a digest needs none.
TEST(MailboxTableWithoutMd5, AddsOnlyWhatNeedsNoDigest)
{
    const PrimaryDomain primary("example.com");
    const ScratchFolder install;
    const std::string users =
        test::UserFile("  <user>\r\n" + test::NewMailboxItem("alice", "", Digested, 1) + "  </user>\r\n");
    install.WriteFile(File, users);
    MailboxTable table(install.Dir(), primary);
    const test::FipsOnlyDigests fipsOnly;

    MailboxRecord record;
    record.name.Assign("carol");
    record.password.Assign("secret");
    EXPECT_EQ(table.AddMailbox(record).Outcome, AddMailboxOutcome::Failed);
    EXPECT_EQ(install.ReadFile(File), users);
    EXPECT_FALSE(table.PasswordMatches("alice", "", "secret"));

    record.password.Assign(Digested);
    EXPECT_EQ(table.AddMailbox(record).Outcome, AddMailboxOutcome::Added);
    EXPECT_NE(install.ReadFile(File).find(std::string("<name>carol</name>")), std::string::npos);
}

}  // namespace
}  // namespace bootwell
