// Undo where the system itself refuses a file: an immutable file, a file
// system mounted read-only. Nothing is restored, and the reason is the
// system's. As root only: nobody else may set either.
#include "store/backups/RunBackup.h"
#include "store/backups/RunUndo.h"
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "tests/support/InodeFlag.h"
#include "tests/support/MountedTmpfs.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <linux/fs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

namespace bootwell {
namespace {

constexpr std::time_t Start = 1700000000;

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
    test::InodeFlag immutable(install.PathOf("userauth.cfg"), FS_IMMUTABLE_FL);
    if (!immutable.Set()) {
        GTEST_SKIP() << "this file system keeps no immutable flag";
    }

    const UndoOutcome undo = UndoLastRun(install.Dir());
    immutable.Clear();

    EXPECT_EQ(undo.Result, UndoResult::NotReplaceable);
    EXPECT_EQ(undo.Failed.File, "userauth.cfg");
    EXPECT_EQ(undo.Failed.Problem.Error, FileError::Immutable);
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
    test::MountedTmpfs mounted(scratch.PathOf("mounted"));
    if (!mounted.Mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const std::string dir = scratch.PathOf("mounted/");
    scratch.WriteFile("mounted/domain.cfg", test::EmptyDomainFile());
    scratch.WriteFile("mounted/userauth.cfg", test::EmptyUserFile());
    RunAdding(dir);
    const std::string domains = scratch.ReadFile("mounted/domain.cfg");
    ASSERT_TRUE(mounted.ReadOnly(true));

    const UndoOutcome undo = UndoLastRun(dir);

    EXPECT_EQ(undo.Result, UndoResult::NotReplaceable);
    EXPECT_EQ(undo.Failed.Problem.Error, FileError::Other);
    EXPECT_EQ(undo.Failed.Problem.SystemCode, EROFS);
    EXPECT_EQ(scratch.ReadFile("mounted/domain.cfg"), domains);
}

}  // namespace
}  // namespace bootwell
