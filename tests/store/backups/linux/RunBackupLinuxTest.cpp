// What a backup keeps of a file on Linux: its owner, group, mode, access
// list and extended attributes, in folders only the wizard's account enters.
#include "store/backups/RunBackup.h"
#include "store/backups/RunUndo.h"
#include "store/files/FileSystemLinux.h"
#include "store/tables/DomainTable.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include "path/FilePath.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

namespace bootwell {
namespace {

using test::FailingFileSystem;
using Call = FailingFileSystem::Call;
using Error = FailingFileSystem::Error;

constexpr std::time_t Start = 1700000000;

struct Guarded {
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0;
    std::string AccessList;
    std::string Label;

    bool operator==(const Guarded&) const = default;
};

Guarded GuardOf(const std::string& path)
{
    Guarded guard;
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    guard.Owner = status.st_uid;
    guard.Group = status.st_gid;
    guard.Mode = status.st_mode & 07777;
    if (const acl_t list = acl_get_file(path.c_str(), ACL_TYPE_ACCESS)) {
        char* text = acl_to_text(list, nullptr);
        guard.AccessList = text != nullptr ? text : "";
        acl_free(text);
        acl_free(list);
    }
    char value[64] = {};
    const ssize_t size = getxattr(path.c_str(), "user.bellwick.label", value, sizeof value);
    guard.Label = size < 0 ? "" : std::string(value, static_cast<std::size_t>(size));
    return guard;
}

DomainRecord Domain(std::string_view name)
{
    DomainRecord record{};
    record.domain.Assign(name);
    return record;
}

TEST(RunBackup, CopyIsGuardedAsTheOriginalInAFolderOfTheWizardsOwn)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another owner";
    }
    ScratchFolder install;
    const PrimaryDomain primary("example.com");
    const std::string path = install.WriteFile("domain.cfg", test::EmptyDomainFile());
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const acl_t list = acl_from_text("u::rw-,u:4322:r--,g::r--,m::r--,o::---");
    acl_set_file(path.c_str(), ACL_TYPE_ACCESS, list);
    acl_free(list);
    setxattr(path.c_str(), "user.bellwick.label", "kept", 4, 0);
    const Guarded original = GuardOf(path);

    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);
    ASSERT_TRUE(domains.AddDomain(Domain("other.org"), primary).Saved);

    EXPECT_EQ(GuardOf(install.PathOf("bootwell-backup/20231114-221320/domain.cfg")), original);
    EXPECT_EQ(GuardOf(path), original);
    EXPECT_EQ(GuardOf(install.PathOf("bootwell-backup")).Mode, 0700U);
    EXPECT_EQ(GuardOf(install.PathOf("bootwell-backup/20231114-221320")).Mode, 0700U);

    // Taken back, the file keeps them too.
    ASSERT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
    EXPECT_EQ(GuardOf(path), original);
}

ino_t InodeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_ino;
}

// Nothing is written to keep a file: the very file the save replaced is
// linked into the run's folder, and undo moves it back.
TEST(RunBackup, KeepsTheReplacedFileItselfAndUndoPutsItBack)
{
    ScratchFolder install;
    const PrimaryDomain primary("example.com");
    const std::string path = install.WriteFile("domain.cfg", test::EmptyDomainFile());
    const ino_t before = InodeOf(path);

    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);
    ASSERT_TRUE(domains.AddDomain(Domain("other.org"), primary).Saved);

    EXPECT_EQ(InodeOf(install.PathOf("bootwell-backup/20231114-221320/domain.cfg")), before);
    EXPECT_NE(InodeOf(path), before);
    ASSERT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
    EXPECT_EQ(InodeOf(path), before);
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
}

// Where the file system takes no link (another device, no links at all),
// the file is copied, bytes and all; where the copy fails too, the change
// is not made and nothing of the attempt is left.
TEST(RunBackup, KeepsACopyWhereNoLinkCanBeMade)
{
    ScratchFolder install;
    const PrimaryDomain primary("example.com");
    const std::string original = test::EmptyDomainFile();
    const std::string root = install.PathOf("bootwell-backup");
    const std::string kept = root + "/20231114-221320/domain.cfg";
    // The copy is written under a name of its own first; no file system
    // here shares the file's blocks, whatever this machine's could.
    const std::string copy = test::TemporaryPrefixOf(kept);
    const struct {
        const char* what;
        Call call;
        Error error;
    } failingCopies[] = {
        {"the copy cannot be made", Call::Create, Error::AccessDenied},
        {"the disk is full", Call::Write, Error::DiskFull},
        {"the copy cannot be flushed", Call::Flush, Error::IoError},
    };
    for (const auto& c : failingCopies) {
        SCOPED_TRACE(c.what);
        install.WriteFile("domain.cfg", original);
        RunBackup backup(install.Dir(), Start);
        DomainTable domains(install.Dir(), backup);
        AddDomainResult added;
        {
            FailingFileSystem files;
            files.FailUnder(Call::Link, root, Error::CrossDevice);
            files.FailUnder(Call::Clone, copy, Error::NotPermitted);
            files.FailUnder(c.call, copy, c.error);
            added = domains.AddDomain(Domain("other.org"), primary);
        }
        EXPECT_FALSE(added.Saved);
        EXPECT_EQ(added.Problem.Error, FileError::BackupFailed);
        EXPECT_EQ(install.ReadFile("domain.cfg"), original);
        EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
    }
    // A link that fails for another reason than the file system's is a failure too.
    {
        RunBackup backup(install.Dir(), Start);
        DomainTable domains(install.Dir(), backup);
        FailingFileSystem files;
        files.FailUnder(Call::Link, root, Error::IoError);
        const AddDomainResult added = domains.AddDomain(Domain("other.org"), primary);
        EXPECT_FALSE(added.Saved);
        EXPECT_EQ(added.Problem.Error, FileError::BackupFailed);
        EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
    }

    const ino_t before = InodeOf(install.PathOf("domain.cfg"));
    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);
    {
        FailingFileSystem files;
        files.FailUnder(Call::Link, root, Error::CrossDevice);
        files.FailUnder(Call::Clone, copy, Error::NotPermitted);
        ASSERT_TRUE(domains.AddDomain(Domain("other.org"), primary).Saved);
    }
    EXPECT_NE(InodeOf(kept), before);
    EXPECT_EQ(install.ReadFile("bootwell-backup/20231114-221320/domain.cfg"), original);
    EXPECT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
    EXPECT_EQ(install.ReadFile("domain.cfg"), original);
}

// Whoever holds another link to the file the run replaced can still write
// it: such a file is kept as a copy, which an edit through the other link
// after the run does not reach, and undo puts back the text as it was.
TEST(RunBackup, FileWithAnotherLinkIsKeptAsACopy)
{
    ScratchFolder install;
    const PrimaryDomain primary("example.com");
    const std::string original = test::EmptyDomainFile();
    const std::string path = install.WriteFile("domain.cfg", original);
    const std::string other = install.PathOf("other-link.cfg");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);

    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);
    const AddDomainResult added = domains.AddDomain(Domain("other.org"), primary);
    ASSERT_TRUE(added.Saved);
    EXPECT_EQ(backup.SplitFiles(), std::vector<std::string>{"domain.cfg"});
    const std::string kept = install.PathOf("bootwell-backup/20231114-221320/domain.cfg");
    EXPECT_NE(InodeOf(kept), InodeOf(other));
    std::ofstream(other, std::ios::app) << "<!-- changed through another link -->\r\n";

    const UndoOutcome undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(install.ReadFile("domain.cfg"), original);
}

// A server that keeps its file open can write it after the run replaced it:
// the kernel grants no lease on a file another descriptor holds, so the run
// keeps a copy, and what the server writes to the old file afterwards
// changes nothing that undo puts back. So too where another opens the file
// while the run replaces it: the lease breaks, and a copy takes the kept
// link's place.
TEST(RunBackup, FileAnotherHoldsOrOpensIsKeptAsACopy)
{
    const struct {
        const char* what;
        bool heldAcrossTheRun;
    } cases[] = {
        {"a writer holds the file open across the run", true},
        {"a reader opens the file as it is being replaced", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder install;
        const PrimaryDomain primary("example.com");
        const std::string original = test::EmptyDomainFile();
        const std::string path = install.WriteFile("domain.cfg", original);
        const ino_t before = InodeOf(path);
        const int writer = c.heldAcrossTheRun ? open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
        {
            FailingFileSystem files;
            if (!c.heldAcrossTheRun) {
                // It waits for no lease to end.
                files.OnCall(Call::Rename, path, [&path] {
                    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                    if (reader >= 0) {
                        close(reader);
                    }
                });
            }
            RunBackup backup(install.Dir(), Start);
            DomainTable domains(install.Dir(), backup);
            ASSERT_TRUE(domains.AddDomain(Domain("other.org"), primary).Saved);
        }
        const std::string kept = install.PathOf("bootwell-backup/20231114-221320/domain.cfg");
        EXPECT_NE(InodeOf(kept), before);
        EXPECT_EQ(install.ReadFile("bootwell-backup/20231114-221320/domain.cfg"), original);
        if (writer >= 0) {
            const std::string late = "<!-- the server's, late -->";
            EXPECT_EQ(pwrite(writer, late.data(), late.size(), 0), static_cast<ssize_t>(late.size()));
            close(writer);
        }

        EXPECT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
        EXPECT_EQ(install.ReadFile("domain.cfg"), original);
    }
}

// The file system of a wizard that is killed as it is about to give a
// file its name: the process ends there, and nothing after it runs.
class KilledAtRename : public FileSystem {
public:
    explicit KilledAtRename(std::string name) : name_(std::move(name)) {}
    int RenameAt(int fromFolder, const char* from, int toFolder, const char* to) override
    {
        if (to == name_) {
            _exit(0);
        }
        return FileSystem::RenameAt(fromFolder, from, toFolder, to);
    }

private:
    std::string name_;
};

// A run killed after its manifest named a file and before it replaced it
// leaves a run all the same; undo finds the file as it was before that run,
// has nothing to take back of it, and then takes back the run before. One
// killed as it wrote its first manifest leaves a folder that is no run; the
// next undo removes it and the killed save's file beside domain.cfg, and
// takes back the run before. Neither is named, nor left for ever.
TEST(RunBackup, RunKilledHalfWayLeavesNothingUndoStumblesOn)
{
    const struct {
        const char* what;
        const char* killedAt;
        std::vector<std::string> restoredFirst;
    } cases[] = {
        {"killed before it replaced the file", "domain.cfg", {}},
        {"killed as it wrote its first manifest", "manifest.txt", {"domain.cfg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder install;
        const PrimaryDomain primary("example.com");
        const std::string original = test::EmptyDomainFile();
        install.WriteFile("domain.cfg", original);
        {
            RunBackup backup(install.Dir(), Start);
            DomainTable domains(install.Dir(), backup);
            ASSERT_TRUE(domains.AddDomain(Domain("one.org"), primary).Saved);
        }
        const std::string afterFirst = install.ReadFile("domain.cfg");

        const pid_t child = fork();
        if (child == 0) {
            KilledAtRename killed(c.killedAt);
            const ScopedFileSystem active(killed);
            RunBackup backup(install.Dir(), Start + 60);
            DomainTable domains(install.Dir(), backup);
            domains.AddDomain(Domain("two.org"), primary);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(install.ReadFile("domain.cfg"), afterFirst);
        EXPECT_TRUE(install.Exists("bootwell-backup/20231114-221420"));
        EXPECT_EQ(test::FilesIn(install.Dir()).size(), 3U);  // and the killed save's new text

        UndoOutcome undo = UndoLastRun(install.Dir());
        EXPECT_EQ(undo.Result, UndoResult::Restored);
        EXPECT_EQ(undo.PassedOver, std::vector<std::string>{});
        EXPECT_EQ(undo.Restored, c.restoredFirst);
        EXPECT_FALSE(install.Exists("bootwell-backup/20231114-221420"));
        EXPECT_EQ(test::FilesIn(install.Dir()), (std::set<std::string>{"bootwell-backup", "domain.cfg"}));
        if (c.restoredFirst.empty()) {
            undo = UndoLastRun(install.Dir());
            EXPECT_EQ(undo.Result, UndoResult::Restored);
            EXPECT_EQ(undo.Restored, std::vector<std::string>{"domain.cfg"});
        }
        EXPECT_EQ(install.ReadFile("domain.cfg"), original);
    }
}

}  // namespace
}  // namespace bootwell
