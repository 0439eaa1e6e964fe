// Undo where what it puts back lies on another file system than the file it
// replaces: bootwell-backup mounted on its own, a server file linked to a
// file on another file system. Every file is first put beside its target
// (a copy where no link can cross), so each restore is a rename within one
// folder. As root, who alone mounts.
#include "store/backups/RunUndo.h"
#include "tests/support/MountedTmpfs.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/TwoTableRun.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace bootwell {
namespace {

using test::RunAddingToBothTables;
using test::TableTexts;

class UndoAcrossFileSystems : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "only root can mount a file system";
        }
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
    }

    ScratchFolder install;
};

TEST_F(UndoAcrossFileSystems, BackupsOnAFileSystemOfTheirOwnAreTakenBack)
{
    install.WriteFile("userauth.cfg", test::EmptyUserFile());
    test::MountedTmpfs backups(install.PathOf("bootwell-backup"));
    if (!backups.Mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    // Nobody but root may write it, as a run makes it.
    ASSERT_EQ(chmod(install.PathOf("bootwell-backup").c_str(), 0700), 0);
    const auto original = TableTexts(install);
    RunAddingToBothTables(install.Dir());
    const auto written = TableTexts(install);
    ASSERT_NE(written, original);
    EXPECT_EQ(install.ReadFile("bootwell-backup/20231114-221320/userauth.cfg"), original.at("userauth.cfg"));

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(undo.Restored, (std::vector<std::string>{"domain.cfg", "userauth.cfg"}));
    EXPECT_EQ(TableTexts(install), original);
    EXPECT_EQ(test::FilesIn(install.Dir()), (std::set<std::string>{"bootwell-backup", "domain.cfg", "userauth.cfg"}));
    EXPECT_EQ(test::FilesIn(install.PathOf("bootwell-backup")), std::set<std::string>{"undone.txt"});
}

TEST_F(UndoAcrossFileSystems, AFileLinkedToAnotherFileSystemIsTakenBack)
{
    ScratchFolder elsewhere;
    test::MountedTmpfs mounted(elsewhere.PathOf("mounted"));
    if (!mounted.Mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const std::string real = elsewhere.WriteFile("mounted/userauth.cfg", test::EmptyUserFile());
    std::filesystem::create_symlink(real, install.PathOf("userauth.cfg"));
    const auto original = TableTexts(install);
    RunAddingToBothTables(install.Dir());
    ASSERT_NE(TableTexts(install), original);

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(undo.Restored, (std::vector<std::string>{"domain.cfg", "userauth.cfg"}));
    EXPECT_EQ(TableTexts(install), original);
    EXPECT_TRUE(std::filesystem::is_symlink(install.PathOf("userauth.cfg")));
    EXPECT_EQ(test::FilesIn(elsewhere.PathOf("mounted")), std::set<std::string>{"userauth.cfg"});
}

}  // namespace
}  // namespace bootwell
