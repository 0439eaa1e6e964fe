// Whom the backups are trusted from on Linux: an access list counts, and a
// run the rule does not trust is neither taken back nor pruned.
#include "store/backups/BackupHistory.h"
#include "store/backups/RunBackup.h"
#include "store/backups/RunUndo.h"
#include "store/tables/DomainTable.h"
#include "tests/support/ExpectedReport.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace bootwell {
namespace {

constexpr std::time_t Start = 1700000000;

void RunAdding(const std::string& dir, std::string_view domain, std::time_t start)
{
    const PrimaryDomain primary("example.com");
    RunBackup backup(dir, start);
    DomainTable domains(dir, backup);
    DomainRecord record{};
    record.domain.Assign(domain);
    ASSERT_TRUE(domains.AddDomain(record, primary).Saved);
}

// Where a folder has an access list, the group's bits of its mode are the
// list's mask, which caps every entry of another account: the mode tells
// whether one may write.
TEST(BackupTrust, AnAccessListThatLetsAnotherAccountWriteCounts)
{
    const struct {
        const char* list;
        bool trusted;
        const char* mode;
    } cases[] = {
        {"u::rwx,u:5003:rwx,g::---,m::rwx,o::---", false, "0770"},
        {"u::rwx,u:5003:rwx,g::---,m::r-x,o::---", true, "0750"},
    };
    for (const auto& listed : cases) {
        SCOPED_TRACE(listed.list);
        ScratchFolder install;
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        RunAdding(install.Dir(), "one.org", Start);
        const acl_t list = acl_from_text(listed.list);
        ASSERT_NE(list, nullptr);
        const int set = acl_set_file(install.PathOf("bootwell-backup").c_str(), ACL_TYPE_ACCESS, list);
        const int error = errno;
        acl_free(list);
        if (set != 0 && (error == ENOTSUP || error == EOPNOTSUPP)) {
            GTEST_SKIP() << "this file system keeps no access lists";
        }
        ASSERT_EQ(set, 0);

        const FileProblem proved = BackupHistory(install.Dir()).ProveRunCanBeMade();
        const UndoOutcome undo = UndoLastRun(install.Dir());

        if (listed.trusted) {
            EXPECT_FALSE(proved);
            EXPECT_EQ(undo.Result, UndoResult::Restored);
            continue;
        }
        EXPECT_EQ(proved.Error, FileError::Untrusted);
        EXPECT_EQ(undo.Result, UndoResult::Untrusted);
        ASSERT_TRUE(undo.Failed.Problem.Refused);
        EXPECT_EQ(undo.Failed.Problem.Refused->Path, install.PathOf("bootwell-backup"));
        EXPECT_EQ(undo.Failed.Problem.Refused->Rights, listed.mode);
    }
}

// A run whose folder another account owns is left as it is by pruning, and
// not counted among the runs kept: nothing is taken from a folder that
// someone else may have filled.
TEST(BackupTrust, PruningLeavesARunItDoesNotTrust)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a run's folder to another account";
    }
    ScratchFolder install;
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    for (int run = 1; run <= static_cast<int>(BackupHistory::RunsKept); ++run) {
        RunAdding(install.Dir(), "d" + std::to_string(run) + ".org", Start + run);
    }
    const std::string oldest = install.PathOf("bootwell-backup/" + BackupHistory::StampOf(Start + 1));
    ASSERT_EQ(chown(oldest.c_str(), 5003, 5003), 0);
    const std::set<std::string> held = test::FilesIn(oldest);

    RunAdding(install.Dir(), "newest.org", Start + 100);

    EXPECT_EQ(test::FilesIn(oldest), held);
    EXPECT_EQ(test::KeptRuns(install.Dir()).size(), BackupHistory::RunsKept + 1);
}

// Whoever may write the installation swaps domain.cfg for a file with
// other rights right after undo read it: the kept file gets the rights of
// the file undo read, never those of the one swapped in, and undo, which
// checks every file once more before it puts the first back, restores
// nothing.
TEST(BackupTrust, UndoGivesTheRightsOfTheFileItChecked)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    RunAdding(install.Dir(), "one.org", Start);
    const std::string path = install.PathOf("domain.cfg");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string written = install.ReadFile("domain.cfg");

    UndoOutcome undo;
    {
        test::FailingFileSystem files;
        bool swapped = false;
        files.OnCall(test::FailingFileSystem::Call::OpenForWriting, path, [&] {
            if (!std::exchange(swapped, true)) {
                const std::string other = install.WriteFile("swapped.cfg", written);
                chmod(other.c_str(), 0666);
                std::filesystem::rename(other, path);
            }
        });
        undo = UndoLastRun(install.Dir());
    }

    EXPECT_EQ(undo.Result, UndoResult::FilesChanged);
    EXPECT_EQ(install.ReadFile("domain.cfg"), written);
    struct stat kept {};
    ASSERT_EQ(stat(install.PathOf("bootwell-backup/" + BackupHistory::StampOf(Start) + "/domain.cfg").c_str(), &kept),
              0);
    EXPECT_EQ(kept.st_mode & 07777, 0640U);
}

}  // namespace
}  // namespace bootwell
