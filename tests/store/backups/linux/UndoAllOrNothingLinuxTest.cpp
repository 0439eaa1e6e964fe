// Undo where the system itself refuses a file: an immutable file, a file
// system mounted read-only. Nothing is restored, and the reason is the
// system's. As root only: nobody else may set either.
#include "store/backups/RunBackup.h"
#include "store/backups/RunUndo.h"
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

namespace bootwell {
namespace {

constexpr std::time_t Start = 1700000000;

bool SetImmutable(const std::string& path, bool immutable)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    const bool set = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL,
                      ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0) {
        close(fd);
    }
    return set;
}

// A run that changes both tables.
void RunAdding(const std::string& dir)
{
    const PrimaryDomain primary("example.com");
    RunBackup backup(dir, Start);
    DomainTable domains(dir, backup);
    DomainRecord record{};
    record.domain.Assign("one.org");
    ASSERT_TRUE(domains.AddDomain(record, primary).Saved);
    MailboxTable mailboxes(dir, primary, backup);
    MailboxRecord box{};
    box.name.Assign("first");
    box.domain.Assign("one.org");
    box.password.Assign("secret");
    ASSERT_EQ(mailboxes.AddMailbox(box, Start).Outcome, AddMailboxOutcome::Added);
}

std::map<std::string, std::string> Tables(const ScratchFolder& install)
{
    return {{"domain.cfg", install.ReadFile("domain.cfg")}, {"userauth.cfg", install.ReadFile("userauth.cfg")}};
}

TEST(UndoAllOrNothing, AnImmutableFileRestoresNothing)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file immutable";
    }
    ScratchFolder install;
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    install.WriteFile("userauth.cfg", test::EmptyUserFile());
    RunAdding(install.Dir());
    const auto written = Tables(install);
    if (!SetImmutable(install.PathOf("userauth.cfg"), true)) {
        GTEST_SKIP() << "this file system keeps no immutable flag";
    }

    const UndoOutcome undo = UndoLastRun(install.Dir());
    SetImmutable(install.PathOf("userauth.cfg"), false);

    EXPECT_EQ(undo.Result, UndoResult::NotReplaceable);
    EXPECT_EQ(undo.Failed.File, "userauth.cfg");
    EXPECT_EQ(undo.Failed.Problem.SystemCode, EPERM);
    EXPECT_EQ(Tables(install), written);
    EXPECT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
}

TEST(UndoAllOrNothing, AReadOnlyFileSystemRestoresNothingAndSaysSo)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can mount a file system";
    }
    ScratchFolder scratch;
    const std::string mountPoint = scratch.PathOf("mounted");
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4m") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const std::string dir = mountPoint + "/";
    {
        scratch.WriteFile("mounted/domain.cfg", test::EmptyDomainFile());
        scratch.WriteFile("mounted/userauth.cfg", test::EmptyUserFile());
        RunAdding(dir);
    }
    const std::string domains = scratch.ReadFile("mounted/domain.cfg");
    ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    const UndoOutcome undo = UndoLastRun(dir);

    mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT, nullptr);
    EXPECT_EQ(undo.Result, UndoResult::NotReplaceable);
    EXPECT_EQ(undo.Failed.Problem.Error, FileError::Other);
    EXPECT_EQ(undo.Failed.Problem.SystemCode, EROFS);
    EXPECT_EQ(scratch.ReadFile("mounted/domain.cfg"), domains);
    ASSERT_EQ(umount(mountPoint.c_str()), 0);
}

}  // namespace
}  // namespace bootwell
