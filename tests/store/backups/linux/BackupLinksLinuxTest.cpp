// Symbolic links where the backups are kept: planted by whoever may write
// the installation, for a wizard running as root to follow. None is.
#include "store/backups/BackupHistory.h"
#include "store/backups/RunBackup.h"
#include "store/backups/RunUndo.h"
#include "store/tables/DomainTable.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace bootwell {
namespace {

constexpr std::time_t Start = 1700000000;
constexpr std::string_view Heading = "# file, SHA-256 of its text before the run, SHA-256 of what the run wrote\n";

void Link(const std::string& target, const std::string& link)
{
    std::filesystem::create_directory_symlink(target, link);
}

// A folder elsewhere that looks like a run to whoever follows a link to it:
// root's own, which its owner alone may touch.
struct ForeignRun {
    ForeignRun()
    {
        folder.WriteFile("run/domain.cfg", "root's own");
        folder.WriteFile("run/manifest.txt", Heading);
        folder.WriteFile("run/secret.txt", "root's own");
        chmod(folder.PathOf("run").c_str(), 0700);
    }
    std::set<std::string> Files() const { return test::FilesIn(folder.PathOf("run")); }

    ScratchFolder folder;
};

TEST(BackupLinks, PruningNeverFollowsALinkWithARunsName)
{
    ScratchFolder install;
    ForeignRun foreign;
    for (std::time_t start = Start; start < Start + 12; ++start) {
        install.WriteFile("bootwell-backup/" + BackupHistory::StampOf(start) + "/manifest.txt", Heading);
    }
    Link(foreign.folder.PathOf("run"), install.PathOf("bootwell-backup/20231114-221300"));

    BackupHistory history(install.Dir());
    ASSERT_FALSE(history.Open());
    history.Prune(BackupHistory::RunsKept, "");

    EXPECT_EQ(foreign.Files(), (std::set<std::string>{"domain.cfg", "manifest.txt", "secret.txt"}));
    EXPECT_TRUE(std::filesystem::is_symlink(install.PathOf("bootwell-backup/20231114-221300")));
    FileProblem problem;
    EXPECT_EQ(history.Runs(problem).size(), BackupHistory::RunsKept);
}

// bootwell-backup itself a link: no run is kept through it, the change is
// not made, and the dry run meets the same reason.
TEST(BackupLinks, NoRunIsKeptThroughABootwellBackupThatIsALink)
{
    ScratchFolder install;
    ForeignRun foreign;
    const PrimaryDomain primary("example.com");
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    Link(foreign.folder.PathOf("run"), install.PathOf("bootwell-backup"));

    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);
    DomainRecord record{};
    record.domain.Assign("other.org");
    const AddDomainResult added = domains.AddDomain(record, primary);

    EXPECT_FALSE(added.Saved);
    EXPECT_EQ(added.Problem.Error, FileError::BackupFailed);
    EXPECT_EQ(added.Problem.SystemCode, ELOOP);
    EXPECT_EQ(BackupHistory(install.Dir()).ProveRunCanBeMade().SystemCode, ELOOP);
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
    EXPECT_EQ(foreign.Files(), (std::set<std::string>{"domain.cfg", "manifest.txt", "secret.txt"}));

    const UndoOutcome undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::Unreadable);
    EXPECT_EQ(undo.Failed.Problem.SystemCode, ELOOP);
    EXPECT_EQ(foreign.Files(), (std::set<std::string>{"domain.cfg", "manifest.txt", "secret.txt"}));
}

// A run's folder moved away and a link to it put in its place: the link is
// no run, undo passes over it, and what the folder holds now stays.
TEST(BackupLinks, RunFolderMovedAndLinkedBackIsNoRun)
{
    ScratchFolder install;
    const PrimaryDomain primary("example.com");
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    {
        RunBackup backup(install.Dir(), Start);
        DomainTable domains(install.Dir(), backup);
        DomainRecord record{};
        record.domain.Assign("other.org");
        ASSERT_TRUE(domains.AddDomain(record, primary).Saved);
    }
    const std::string written = install.ReadFile("domain.cfg");
    ScratchFolder elsewhere;
    const std::string moved = elsewhere.PathOf("moved");
    std::filesystem::rename(install.PathOf("bootwell-backup/20231114-221320"), moved);
    elsewhere.WriteFile("moved/notes.txt", "a stranger's");
    Link(moved, install.PathOf("bootwell-backup/20231114-221320"));

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Result, UndoResult::NothingKept);
    EXPECT_EQ(undo.PassedOver, std::vector<std::string>{install.PathOf("bootwell-backup/20231114-221320")});
    EXPECT_EQ(install.ReadFile("domain.cfg"), written);
    EXPECT_EQ(test::FilesIn(moved), (std::set<std::string>{"domain.cfg", "manifest.txt", "notes.txt"}));
    EXPECT_TRUE(std::filesystem::is_symlink(install.PathOf("bootwell-backup/20231114-221320")));
}

// Links inside a run's folder, in place of what the run kept or of its
// manifest: removing the run removes the links, never what they name.
TEST(BackupLinks, RemovingARunRemovesLinksNotWhatTheyName)
{
    ScratchFolder install;
    ForeignRun foreign;
    const std::string run = "bootwell-backup/20231114-221320/";
    install.WriteFile(run + "manifest.txt",
                      std::string(Heading) + "domain.cfg " + std::string(64, 'a') + " " + std::string(64, 'b') + "\n");
    std::filesystem::create_symlink(foreign.folder.PathOf("run/domain.cfg"), install.PathOf(run + "domain.cfg"));
    for (std::time_t start = Start + 1; start <= Start + 10; ++start) {
        install.WriteFile("bootwell-backup/" + BackupHistory::StampOf(start) + "/manifest.txt", Heading);
    }

    BackupHistory history(install.Dir());
    ASSERT_FALSE(history.Open());
    history.Prune(BackupHistory::RunsKept, "");

    EXPECT_FALSE(install.Exists(run));
    EXPECT_EQ(foreign.folder.ReadFile("run/domain.cfg"), "root's own");
}

}  // namespace
}  // namespace bootwell
