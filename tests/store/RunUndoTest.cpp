/*
 * Tests UndoLastRun on a scratch installation whose domain.cfg and userauth.cfg start as empty
 * tables. RunAdding makes one run through RunBackup, DomainTable and MailboxTable, and Now
 * snapshots both files so a test can compare whole texts. The cases undo runs newest first until
 * none is kept, and refuse when a table has changed since the run or when the backup is damaged.
 * They also finish a restore that failed half-way, and keep a file that the server wrote during
 * the restore.
 */
#include "store/RunUndo.h"

#include "store/BackupHistory.h"
#include "store/BackupManifest.h"
#include "store/DomainTable.h"
#include "store/FilePlatform.h"
#include "store/MailboxTable.h"
#include "store/RunBackup.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/RunningServer.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ScopedPrimaryDomain.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bootwell {
namespace {

// The run folders that the tests name directly are the stamps of the runs made at Start and at
// Start + 60.
constexpr std::time_t Start = 1700000000;

// The two tables' texts, by file name.
using Files = std::map<std::string, std::string>;

// Each test gets a fresh installation, so Now() before any run gives the state that the last undo
// must return to.
class RunUndoTest : public ::testing::Test {
protected:
    RunUndoTest()
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
    }

    Files Now() const
    {
        return {{"domain.cfg", install.ReadFile("domain.cfg")}, {"userauth.cfg", install.ReadFile("userauth.cfg")}};
    }

    // A run that adds the domain and a mailbox in it, as a Setup run does.
    void RunAdding(std::string_view domain, std::string_view mailbox, std::time_t start)
    {
        // One RunBackup serves both tables, so the old texts of both files go into a single run
        // folder named for start.
        RunBackup backup(install.Dir(), start);
        DomainTable domains(install.Dir(), backup);
        DomainRecord record{};
        record.domain.Assign(domain);
        // ASSERT_* returns only from this helper, so the calling test goes on after a failed step.
        ASSERT_TRUE(domains.AddDomain(record));
        MailboxTable mailboxes(install.Dir(), backup);
        MailboxRecord box{};
        box.name.Assign(mailbox);
        box.domain.Assign(domain);
        box.password.Assign("secret");
        ASSERT_EQ(mailboxes.AddMailbox(box, start), AddMailboxResult::Added);
        ASSERT_TRUE(domains.ChargeDomain(domain, 0));
    }

    ScratchFolder install;
    test::ScopedPrimaryDomain primary{"example.com"};
};

TEST_F(RunUndoTest, RestoresTheFilesByteForByteThenTheRunBefore)
{
    const Files original = Now();
    RunAdding("one.org", "first", Start);
    const Files afterFirst = Now();
    RunAdding("two.org", "second", Start + 60);

    // The run made at Start + 60 is undone first. Both files return to their texts after the first
    // run, and one run is left.
    UndoOutcome undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(undo.Folder, PathIn(BackupHistory(install.Dir()).Root(), "20231114-221420"));
    EXPECT_EQ(undo.Restored, (std::vector<std::string>{"domain.cfg", "userauth.cfg"}));
    EXPECT_EQ(Now(), afterFirst);
    EXPECT_EQ(BackupHistory(install.Dir()).Runs().size(), 1U);

    undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(Now(), original);

    // With no run left, undo reports NothingKept, gives the backup root as its folder, and changes
    // neither file.
    undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::NothingKept);
    EXPECT_EQ(undo.Folder, BackupHistory(install.Dir()).Root());
    EXPECT_EQ(Now(), original);
}

TEST_F(RunUndoTest, FileChangedSinceTheRunRefusesAndRestoresNothing)
{
    RunAdding("one.org", "first", Start);
    // The server adds a mailbox of its own afterwards.
    const std::string serverUsers =
        test::Replaced(install.ReadFile("userauth.cfg"), "</user>", "<item><name>postmaster</name></item>\r\n</user>");
    // Because it was changed after the run, userauth.cfg no longer matches what the run wrote,
    // while domain.cfg still does.
    install.WriteFile("userauth.cfg", serverUsers);
    const Files before = Now();

    const UndoOutcome undo = UndoLastRun(install.Dir());

    // Undo refuses as a whole: domain.cfg is not restored either, although it is unchanged, and
    // the run stays kept for a later try.
    EXPECT_EQ(undo.Result, UndoResult::FilesChanged);
    EXPECT_EQ(undo.Files, std::vector<std::string>{"userauth.cfg"});
    EXPECT_EQ(undo.Restored, std::vector<std::string>{});
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(BackupHistory(install.Dir()).Runs().size(), 1U);

    // A file that is gone has changed too.
    std::filesystem::remove(install.PathOf("domain.cfg"));
    EXPECT_EQ(UndoLastRun(install.Dir()).Files, (std::vector<std::string>{"domain.cfg", "userauth.cfg"}));
}

TEST_F(RunUndoTest, DamagedBackupRestoresNothing)
{
    RunAdding("one.org", "first", Start);
    const std::string run = BackupHistory(install.Dir()).Runs().back();
    const Files before = Now();

    // Overwrites the run's kept copy of userauth.cfg so that it no longer matches the manifest;
    // undo names that file and restores nothing.
    install.WriteFile("bootwell-backup/20231114-221320/userauth.cfg", "not the file that was");
    UndoOutcome undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::BackupDamaged);
    EXPECT_EQ(undo.Files, std::vector<std::string>{"userauth.cfg"});
    EXPECT_EQ(Now(), before);

    // Three untrustworthy manifests are tried: an empty one, one holding only a comment, and one
    // with numbers where digests belong. Each makes the run damaged with no file named, while
    // Folder still names the run.
    for (const char* manifest : {"", "# only a heading\n", "domain.cfg 12 34\n"}) {
        install.WriteFile("bootwell-backup/20231114-221320/manifest.txt", manifest);
        undo = UndoLastRun(install.Dir());
        EXPECT_EQ(undo.Result, UndoResult::BackupDamaged) << manifest;
        EXPECT_EQ(undo.Files, std::vector<std::string>{}) << manifest;
        EXPECT_EQ(undo.Folder, run);
        EXPECT_EQ(Now(), before);
    }
}

// A restore that fails half-way keeps what is left to restore, and a
// second try finishes it.
TEST_F(RunUndoTest, RestoreThatFailsHalfWayIsFinishedByTheNextTry)
{
    const Files original = Now();
    RunAdding("one.org", "first", Start);
    const std::string run = BackupHistory(install.Dir()).Runs().back();

    UndoOutcome undo;
    {
        // The armed fault denies writes to userauth.cfg only while failing lives, so the retry
        // below runs without it.
        const auto failing = test::SaveFaults().front().Arm(install.PathOf("userauth.cfg"));
        undo = UndoLastRun(install.Dir());
    }

    // domain.cfg was restored before userauth.cfg failed, and it already holds its original text.
    EXPECT_EQ(undo.Result, UndoResult::RestoreFailed);
    EXPECT_EQ(undo.Restored, std::vector<std::string>{"domain.cfg"});
    EXPECT_EQ(undo.Failed.first, "userauth.cfg");
    EXPECT_EQ(undo.Failed.second.Error, FileError::AccessDenied);
    EXPECT_EQ(install.ReadFile("domain.cfg"), original.at("domain.cfg"));
    // The manifest is rewritten to name only what is left, so the next undo restores just
    // userauth.cfg.
    const std::optional<std::vector<BackupEntry>> left =
        ParseManifest(install.ReadFile("bootwell-backup/20231114-221320/manifest.txt"));
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1U);
    EXPECT_EQ(left->front().File, "userauth.cfg");

    undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(undo.Restored, std::vector<std::string>{"userauth.cfg"});
    EXPECT_EQ(Now(), original);
    // Once the restore completes, the run is removed and no run is kept.
    EXPECT_EQ(BackupHistory(install.Dir()).Runs(), std::vector<std::string>{});
}

// The server writes the file between undo's check and its restore: the
// server's text stays.
TEST_F(RunUndoTest, FileWrittenDuringTheRestoreIsLeftAsTheServerWroteIt)
{
    RunAdding("one.org", "first", Start);
    const std::string serverText = test::EmptyDomainFile() + "<!-- the server's -->\r\n";
    // While server lives, it writes serverText into domain.cfg during the undo.
    test::RunningServer server(install.PathOf("domain.cfg"), [&](const std::string&) { return serverText; });

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Result, UndoResult::RestoreFailed);
    EXPECT_EQ(undo.Failed.first, "domain.cfg");
    // Failed.second tests false, so the failure carries no system error, and domain.cfg keeps the
    // server's text.
    EXPECT_FALSE(undo.Failed.second);
    EXPECT_EQ(undo.Restored, std::vector<std::string>{});
    EXPECT_EQ(install.ReadFile("domain.cfg"), serverText);
}

}  // namespace
}  // namespace bootwell
