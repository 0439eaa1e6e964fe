// Undo where the system itself refuses a file: an immutable file, a file
// system mounted read-only. Nothing is restored, and the reason is the
// system's. As root only: nobody else may set either.
#include "store/backups/RunUndo.h"
#include "tests/support/InodeFlag.h"
#include "tests/support/MountedTmpfs.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/TwoTableRun.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <linux/fs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

namespace bootwell {
namespace {

using test::RunAddingToBothTables;
using test::TableTexts;

TEST(UndoAllOrNothing, AnImmutableFileRestoresNothing)
{
    // The immutable flag can be set only by root, so without root the test cannot arrange the
    // refusal it checks.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file immutable";
    }
    ScratchFolder install;
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    install.WriteFile("userauth.cfg", test::EmptyUserFile());
    // The run changes both domain.cfg and userauth.cfg, and `written` holds both tables' texts
    // afterwards, so the check below shows that neither was restored.
    RunAddingToBothTables(install.Dir());
    const auto written = TableTexts(install);
    // Only userauth.cfg is made immutable, and domain.cfg stays writable: if domain.cfg still
    // reads as written after the undo, the undo restored nothing at all rather than everything it
    // could.
    test::InodeFlag immutable(install.PathOf("userauth.cfg"), FS_IMMUTABLE_FL);
    if (!immutable.Set()) {
        GTEST_SKIP() << "this file system keeps no immutable flag";
    }

    const UndoOutcome undo = UndoLastRun(install.Dir());
    // The flag is cleared before any expectation, because an immutable file cannot be changed or
    // removed even by root, and the second undo below needs the file writable again.
    immutable.Clear();

    EXPECT_EQ(undo.Result, UndoResult::NotReplaceable);
    EXPECT_EQ(undo.Failed.File, "userauth.cfg");
    EXPECT_EQ(undo.Failed.Problem.Error, FileError::Immutable);
    // EPERM is the code the system gives for writing to, renaming or removing an immutable file.
    EXPECT_EQ(undo.Failed.Problem.SystemCode, EPERM);
    EXPECT_EQ(TableTexts(install), written);
    // The refused undo left the run in place, so once the flag is gone the same run can still be
    // undone.
    EXPECT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
}

TEST(UndoAllOrNothing, AReadOnlyFileSystemRestoresNothingAndSaysSo)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can mount a file system";
    }
    ScratchFolder scratch;
    // A tmpfs is mounted on the scratch folder's `mounted`, so it can later be made read-only
    // without touching anything outside it.
    test::MountedTmpfs mounted(scratch.PathOf("mounted"));
    if (!mounted.Mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const std::string dir = scratch.PathOf("mounted/");
    scratch.WriteFile("mounted/domain.cfg", test::EmptyDomainFile());
    scratch.WriteFile("mounted/userauth.cfg", test::EmptyUserFile());
    RunAddingToBothTables(dir);
    const std::string domains = scratch.ReadFile("mounted/domain.cfg");
    // The mount becomes read-only only after the run, so the run could write its backups but the
    // undo can write nothing.
    ASSERT_TRUE(mounted.ReadOnly(true));

    const UndoOutcome undo = UndoLastRun(dir);

    EXPECT_EQ(undo.Result, UndoResult::NotReplaceable);
    // A read-only file system has no FileError of its own, so the refusal is reported as Other,
    // and only the system's code names it.
    EXPECT_EQ(undo.Failed.Problem.Error, FileError::Other);
    EXPECT_EQ(undo.Failed.Problem.SystemCode, EROFS);
    EXPECT_EQ(scratch.ReadFile("mounted/domain.cfg"), domains);
}

}  // namespace
}  // namespace bootwell
