// What saving keeps on Linux: owner, permissions, access list, extended
// attributes and symbolic links; what it refuses: a file it cannot give
// them, and anything but a regular file; and the calls that a signal
// interrupts.
#include "store/files/TextFile.h"
#include "tests/store/files/TextFileSamples.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/SaveFault.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace bootwell {
namespace {

namespace fs = std::filesystem;
using Call = test::FailingFileSystem::Call;
using Error = test::FailingFileSystem::Error;

using test::NewText;
using test::OldText;

// The mode's permission, set-id and sticky bits, without the file type; when stat fails the test
// is marked failed and the zeroed status gives 0.
mode_t PermissionsOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The file's access list in its long text form; "" when it has none beyond
// the permission bits.
std::string AccessListOf(const std::string& path)
{
    // A null list, as on a file system without access lists, counts as none.
    const acl_t list = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (list == nullptr) {
        return {};
    }
    std::string text;
    // acl_equiv_mode returns 0 when the list holds only the owner, group and other entries the
    // mode bits already express, so such a file reads as "" just like one with no list; only extra
    // entries or a mask produce text.
    if (acl_equiv_mode(list, nullptr) != 0) {
        char* written = acl_to_text(list, nullptr);
        text = written;
        acl_free(written);
    }
    // Both the text and the list are library allocations, released with acl_free.
    acl_free(list);
    return text;
}

// False when the text does not parse or the file system refuses the list, so a test can skip the
// checks that need one.
bool SetAccessList(const std::string& path, const char* text)
{
    const acl_t list = acl_from_text(text);
    const bool set = list != nullptr && acl_set_file(path.c_str(), ACL_TYPE_ACCESS, list) == 0;
    acl_free(list);
    return set;
}

// At most 256 bytes are read; a missing attribute, an unsupported one, or a longer value (getxattr
// then fails with ERANGE) all give "".
std::string AttributeOf(const std::string& path, const char* name)
{
    char value[256] = {};
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
}

// The effective user id is the one the kernel checks before a chown to another owner.
bool IsRoot() { return geteuid() == 0; }

TEST(TextFile, ReadRetriesAnInterruptedRead)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    test::FailingFileSystem files;
    // The first two reads of the file fail with an interruption; ReadTextFile must retry them and
    // still return the whole old text.
    files.FailAt(Call::Read, install.PathOf("domain.cfg"), Error::Interrupted, 2);
    EXPECT_EQ(ReadTextFile(install.PathOf("domain.cfg")).Text, OldText);
}

TEST(TextFile, WriteReplacesTheFileAndKeepsItsPermissions)
{
    ScratchFolder install;
    const std::string path = install.PathOf("domain.cfg");
    install.WriteFile("domain.cfg", OldText);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteTextFile(path, NewText).Replaced());
    EXPECT_EQ(install.ReadFile("domain.cfg"), NewText);
    // The new text must arrive with the 0640 set above.
    EXPECT_EQ(PermissionsOf(path), 0640U);
    // Only the file itself remains: no temporary or backup from the save is left in the folder.
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFile, WriteKeepsOwnerGroupAccessListAndAttributes)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "only root can give a file to another owner";
    }
    ScratchFolder install;
    const std::string path = install.PathOf("userauth.cfg");
    install.WriteFile("userauth.cfg", OldText);
    // Plain numbers with no account behind them; root can give a file any uid and gid.
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The server's account reaches the file through an entry of its own,
    // and the mask allows it more than the group's bits do.
    const bool lists = SetAccessList(path, "u::rw-,u:4322:rw-,g::r--,m::rw-,o::---");
    // Read back after setting, so the comparison uses the list as the file system stored it.
    const std::string listBefore = AccessListOf(path);
    // False where user attributes are unsupported; the attribute check below is then skipped.
    const bool labels = setxattr(path.c_str(), "user.bellwick.label", "kept", 4, 0) == 0;

    ASSERT_TRUE(WriteTextFile(path, NewText).Replaced());
    EXPECT_EQ(install.ReadFile("userauth.cfg"), NewText);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321U);
    EXPECT_EQ(status.st_gid, 8765U);
    if (lists) {
        EXPECT_EQ(AccessListOf(path), listBefore);
        // The long text form spells the short "u:4322:rw-" entry as "user:4322:rw-"; this proves
        // the extra entry itself survived, not only that both texts are equal.
        EXPECT_NE(AccessListOf(path).find("user:4322:rw-"), std::string::npos);
        EXPECT_EQ(PermissionsOf(path), 0660U);  // the group's bits show the mask, as before
    } else {
        // With no access list, the group bits stay the chmod's own r--.
        EXPECT_EQ(PermissionsOf(path), 0640U);
    }
    if (labels) {
        EXPECT_EQ(AttributeOf(path, "user.bellwick.label"), "kept");
    }
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"userauth.cfg"});
}

// A member of the server's group who is not the file's owner may write the
// shared folder, but cannot give a new file the server's account: the save
// is refused and says so, and the server keeps reading its own file.
TEST(TextFile, GroupMemberWhoCannotGiveTheOwnerIsRefused)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to set up the server's and the member's accounts";
    }
    // Numbers only, with no real accounts needed: the server owns the folder and the file, and the
    // member shares the server's group through a supplementary group id.
    constexpr uid_t Server = 5002;
    constexpr uid_t Member = 5001;
    ScratchFolder install;
    const std::string path = install.PathOf("domain.cfg");
    install.WriteFile("domain.cfg", OldText);
    const std::string folder = install.Dir();
    // A folder of mode 0775 owned by the server lets the group create and rename entries in it,
    // which is what lets the member get as far as a save attempt.
    ASSERT_EQ(chown(folder.c_str(), Server, Server), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0775), 0);
    ASSERT_EQ(chown(path.c_str(), Server, Server), 0);
    // The member can read and write the file through the group bits, but cannot chown a file it
    // creates back to 5002.
    ASSERT_EQ(chmod(path.c_str(), 0660), 0);

    // The identity is changed in a child, since after setuid the process cannot return to root;
    // gtest assertions in the child would never reach the parent, so the outcome travels in the
    // exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t groups[] = {Server};
        // Groups and group id are set first, while the process still has root's right to change
        // them; after setuid that right is gone.
        if (setgroups(1, groups) != 0 || setgid(Member) != 0 || setuid(Member) != 0) {
            _exit(10);
        }
        const SaveResult saved = WriteTextFile(path, NewText);
        const FileProblem& problem = saved.Problem;
        // Exit 0 only for the expected refusal, whose detail names the server's ids as uid:gid; 11
        // means the save went through, 12 another problem, 10 a failed setup. _exit skips the exit
        // handlers the child inherited.
        _exit(saved.Replaced()                                                            ? 11
              : problem.Error == FileError::OwnerNotKept && problem.Detail == "5002:5002" ? 0
                                                                                          : 12);
    }
    int status = 0;
    // Reaps the child and takes its status; a death by signal fails WIFEXITED.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The refused save changed nothing: old text, old owner and group, and nothing left beside the
    // file.
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, Server);
    EXPECT_EQ(after.st_gid, Server);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

// A dry run's proof that a save would go through says what the save itself
// then does, for the owner, a member of the owner's group, and an outsider.
TEST(TextFile, ProvedReplaceableExactlyWhenTheSaveGoesThrough)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to set up the server's and the other accounts";
    }
    constexpr uid_t Server = 5002;
    // Each identity with the error that both the proof and the save must give; the group member,
    // who may write but cannot keep the owner, gets a different reason from the outsider, who may
    // not write at all.
    const struct {
        const char* who;
        uid_t user;
        gid_t group;
        FileError expected;
    } accounts[] = {
        {"the owner", Server, Server, FileError::None},
        {"a member of its group", 5001, Server, FileError::OwnerNotKept},
        {"an outsider", 5003, 5003, FileError::AccessDenied},
        {"root", 0, 0, FileError::None},
    };
    // A fresh folder for each identity, since a successful save would otherwise change what the
    // next identity starts from.
    for (const auto& account : accounts) {
        SCOPED_TRACE(account.who);
        ScratchFolder install;
        const std::string path = install.PathOf("domain.cfg");
        install.WriteFile("domain.cfg", OldText);
        ASSERT_EQ(chown(install.Dir().c_str(), Server, Server), 0);
        ASSERT_EQ(chmod(install.Dir().c_str(), 0775), 0);
        ASSERT_EQ(chown(path.c_str(), Server, Server), 0);
        ASSERT_EQ(chmod(path.c_str(), 0660), 0);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The single supplementary group replaces root's, so only the listed group grants
            // access.
            const gid_t groups[] = {account.group};
            if (setgroups(1, groups) != 0 || setgid(account.user) != 0 || setuid(account.user) != 0) {
                _exit(10);
            }
            const FileProblem proved = ProveReplaceable(path);
            const FileProblem saved = WriteTextFile(path, NewText).Problem;
            // 11 when the proof and the save disagree, 12 when they agree on the wrong error, 10
            // when the identity could not be taken; the proof runs first, so it sees the file the
            // save then replaces.
            _exit(proved.Error != saved.Error ? 11 : proved.Error != account.expected ? 12 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(TextFile, WriteKeepsASymbolicLinkAndReplacesItsTarget)
{
    ScratchFolder install;
    install.WriteFile("real/domain.cfg", OldText);
    const std::string link = install.PathOf("domain.cfg");
    // A relative target, resolved from the link's own folder.
    ASSERT_EQ(symlink("real/domain.cfg", link.c_str()), 0);
    const std::string chained = install.PathOf("chained.cfg");
    // The second link names the first by its full path, so the save follows two links to reach the
    // real file.
    ASSERT_EQ(symlink(link.c_str(), chained.c_str()), 0);

    ASSERT_TRUE(WriteTextFile(chained, NewText).Replaced());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(chained));
    EXPECT_EQ(install.ReadFile("real/domain.cfg"), NewText);
    // No leftover from the save remains beside the real file.
    EXPECT_EQ(test::FilesIn(install.PathOf("real")), std::set<std::string>{"domain.cfg"});

    // A link to nothing: no file is made through it.
    const std::string dangling = install.PathOf("dangling.cfg");
    // This link's target does not exist.
    ASSERT_EQ(symlink("real/created.cfg", dangling.c_str()), 0);
    const SaveResult saved = WriteTextFile(dangling, OldText);
    EXPECT_FALSE(saved.Replaced());
    EXPECT_EQ(saved.Problem.Error, FileError::DanglingLink);
    EXPECT_TRUE(fs::is_symlink(dangling));
    // Following the link would have created the file; the save refuses instead.
    EXPECT_FALSE(install.Exists("real/created.cfg"));
}

TEST(TextFile, WriteRefusesAReadOnlyFile)
{
    // Root's writes pass permission bits, so the refusal cannot be seen with a real read-only
    // file.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes read-only files; the failure table covers it through the file system seam";
    }
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    install.MakeReadOnly("domain.cfg");
    EXPECT_FALSE(WriteTextFile(install.PathOf("domain.cfg"), NewText).Replaced());
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFile, FailingToKeepWhatTheFileHasLeavesTheOldFileAndSaysWhy)
{
    // Each step of carrying the file's properties over to the new text, the error injected into
    // that call, and the reason the save must report; the two owner rows show that the reason
    // depends on the error as well as on the step.
    const struct {
        const char* step;
        Call call;
        Error error;
        FileError reason;
    } steps[] = {
        {"giving the owner", Call::Fchown, Error::NotPermitted, FileError::OwnerNotKept},
        {"giving the owner, another error", Call::Fchown, Error::IoError, FileError::Other},
        {"giving the access list", Call::CopyAccessList, Error::NotPermitted, FileError::AccessNotKept},
        {"giving an extended attribute", Call::CopyAttribute, Error::NotPermitted, FileError::AccessNotKept},
        {"giving the permissions", Call::Fchmod, Error::NotPermitted, FileError::AccessDenied},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ScratchFolder install;
        install.WriteFile("domain.cfg", OldText);
        const std::string path = install.PathOf("domain.cfg");
        // What makes the step needed at all: another owner, an access list,
        // an attribute.
        if (s.call == Call::Fchown && (!IsRoot() || chown(path.c_str(), 4321, 8765) != 0)) {
            continue;
        }
        // Skipped where the file system takes no access list.
        if (s.call == Call::CopyAccessList && !SetAccessList(path, "u::rw-,u:4322:rw-,g::r--,m::rw-,o::---")) {
            continue;
        }
        if (s.call == Call::CopyAttribute && setxattr(path.c_str(), "user.bellwick.label", "kept", 4, 0) != 0) {
            continue;
        }
        {
            // Failures are injected only while files lives; the block ends it before the checks
            // read the folder through the real calls.
            test::FailingFileSystem files;
            files.FailUnder(s.call, install.Dir(), s.error);
            const SaveResult saved = WriteTextFile(path, NewText);
            EXPECT_FALSE(saved.Replaced());
            EXPECT_EQ(saved.Problem.Error, s.reason);
            // At least one injected failure fired, so the step under test was really reached.
            EXPECT_GE(files.FailureCount(), 1);
        }
        // Each refusal leaves the old text and no temporary file behind.
        EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
        EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
    }
}

// A named pipe, or a folder, where a file should be never blocks a run:
// it is neither read nor replaced, and the reason says what it is.
TEST(TextFile, OnlyRegularFilesAreReadOrReplaced)
{
    ScratchFolder install;
    const std::string pipe = install.PathOf("domain.cfg");
    // Opening a pipe for reading waits for a writer, so a reader that opened it before checking
    // its type would hang here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(install.PathOf("userauth.cfg"));
    // The same checks run for the pipe and for the folder.
    for (const std::string& path : {pipe, install.PathOf("userauth.cfg")}) {
        SCOPED_TRACE(path);
        const ReadResult read = ReadTextFile(path);
        EXPECT_EQ(read.Text, "");
        EXPECT_EQ(read.Problem.Error, FileError::NotRegular);
        const SaveResult saved = WriteTextFile(path, NewText);
        EXPECT_FALSE(saved.Replaced());
        EXPECT_EQ(saved.Problem.Error, FileError::NotRegular);
    }
    // The pipe is still a pipe, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(test::FilesIn(install.Dir()), (std::set<std::string>{"domain.cfg", "userauth.cfg"}));
}

// A wizard killed in the middle of a save left its new text beside the
// file; the next save removes what no running process still writes.
TEST(TextFile, SaveRemovesTemporaryFilesOfEndedProcesses)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    // A child that exits at once gives a process id known to have ended.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        _exit(0);
    }
    // Once reaped, its id no longer names a running process, though the system may reuse it later.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    // Leftovers named after the file, a process id and a number: a .tmp and a .bak from the ended
    // child, one from the test's own parent, which is still running, and one with no process id in
    // its name.
    const std::string left = ".domain.cfg." + std::to_string(ended) + ".1234.tmp";
    const std::string leftBackup = ".domain.cfg." + std::to_string(ended) + ".99.bak";
    const std::string running = ".domain.cfg." + std::to_string(getppid()) + ".5678.tmp";
    const std::string foreign = ".domain.cfg.notes.tmp";
    for (const std::string& name : {left, leftBackup, running, foreign}) {
        install.WriteFile(name, NewText);
    }

    ASSERT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), NewText).Replaced());
    // Only the ended process's two leftovers are removed.
    EXPECT_EQ(test::FilesIn(install.Dir()), (std::set<std::string>{"domain.cfg", running, foreign}));

    // Where the file itself is missing, a leftover may hold its only text.
    install.WriteFile(left, OldText);
    std::filesystem::remove(install.PathOf("domain.cfg"));
    ASSERT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), NewText).Replaced());
    // With the file missing, the ended process's leftover is kept.
    EXPECT_TRUE(install.Exists(left));
}

TEST(TextFile, WriteFinishesInterruptedWrites)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    // 10,000 bytes need at least 13 writes of at most 777 each, since 12 × 777 = 9,324.
    const std::string text(10'000, 'x');
    test::FailingFileSystem files;
    // Each write under the folder takes at most 777 bytes, so the save must loop on short writes.
    files.ShortenWritesUnder(install.Dir(), 777);
    // Three writes also fail with an interruption and must be retried.
    files.FailUnder(Call::Write, install.Dir(), Error::Interrupted, 3);
    ASSERT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), text).Replaced());
    EXPECT_EQ(install.ReadFile("domain.cfg"), text);
    // Exactly the three injected interruptions; the short writes are not counted as failures.
    EXPECT_EQ(files.FailureCount(), 3);
}

}  // namespace
}  // namespace bootwell
