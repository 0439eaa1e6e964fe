// The record of the runs undo took back, in bootwell-backup/, where whoever
// may write the installation may plant a link, a hard link or a pipe in its
// name for a wizard running as root to follow, fill or wait on.
#include "store/backups/UndoneRuns.h"

#include "store/backups/BackupHistory.h"
#include "store/backups/LeftoverSweep.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace bootwell {
namespace {

constexpr std::string_view RunName = "20231114-221320";

TEST(UndoneRuns, WhatIsPlantedInItsNameIsReplacedNeverFollowed)
{
    ScratchFolder elsewhere;
    const std::string outside = elsewhere.PathOf("root-only.txt");
    const struct {
        const char* what;
        std::function<void(ScratchFolder&)> plant;
    } cases[] = {
        {"a symbolic link to a file of root's",
         [&](ScratchFolder& install) {
             symlink(outside.c_str(), install.PathOf("bootwell-backup/undone.txt").c_str());
         }},
        {"a symbolic link to nothing",
         [&](ScratchFolder& install) {
             symlink(elsewhere.PathOf("new.txt").c_str(), install.PathOf("bootwell-backup/undone.txt").c_str());
         }},
        {"a hard link to a file of root's",
         [&](ScratchFolder& install) { link(outside.c_str(), install.PathOf("bootwell-backup/undone.txt").c_str()); }},
        {"a pipe nobody writes",
         [](ScratchFolder& install) { mkfifo(install.PathOf("bootwell-backup/undone.txt").c_str(), 0600); }},
        {"a folder",
         [](ScratchFolder& install) {
             std::filesystem::create_directory(install.PathOf("bootwell-backup/undone.txt"));
         }},
        {"a text that is no record of ours",
         [](ScratchFolder& install) { install.WriteFile("bootwell-backup/undone.txt", "20231114-221320\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder install;
        install.WriteFile("bootwell-backup/notes.txt", "");
        chmod(install.PathOf("bootwell-backup").c_str(), 0700);
        elsewhere.WriteFile("root-only.txt", "root's own\n");
        c.plant(install);
        BackupHistory history(install.Dir());
        ASSERT_FALSE(history.Open());
        const UndoneRuns undone(history.Folder(), history.Rule());

        // Read as no record, without waiting on the pipe.
        EXPECT_FALSE(undone.Holds(RunName));
        const FileProblem added = undone.Add(RunName);

        EXPECT_EQ(elsewhere.ReadFile("root-only.txt"), "root's own\n");
        EXPECT_FALSE(std::filesystem::exists(elsewhere.PathOf("new.txt")));
        if (std::filesystem::is_directory(install.PathOf("bootwell-backup/undone.txt"))) {
            EXPECT_TRUE(added);  // a folder is not renamed over
            continue;
        }
        EXPECT_FALSE(added);
        EXPECT_FALSE(std::filesystem::is_symlink(install.PathOf("bootwell-backup/undone.txt")));
        EXPECT_TRUE(undone.Holds(RunName));
    }
}

// The record keeps the newest runs it was told of, each once.
TEST(UndoneRuns, KeepsTheNewestEachOnce)
{
    ScratchFolder install;
    install.WriteFile("bootwell-backup/notes.txt", "");
    BackupHistory history(install.Dir());
    ASSERT_FALSE(history.Open());
    const UndoneRuns undone(history.Folder(), history.Rule());
    for (std::time_t start = 0; start < static_cast<std::time_t>(UndoneRuns::Kept) + 5; ++start) {
        ASSERT_FALSE(undone.Add(BackupHistory::StampOf(1700000000 + start)));
    }
    ASSERT_FALSE(undone.Add(BackupHistory::StampOf(1700000000 + 50)));
    FileProblem problem;
    const std::vector<std::string> names = undone.Read(problem);
    ASSERT_FALSE(problem);
    EXPECT_EQ(names.size(), UndoneRuns::Kept);
    EXPECT_EQ(names.back(), BackupHistory::StampOf(1700000000 + 50));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_FALSE(undone.Holds(BackupHistory::StampOf(1700000000)));
}

// What an undo killed while it wrote the record left is removed by the next
// run or undo, as their other leftovers are.
TEST(UndoneRuns, ATemporaryFileOfAKilledUndoIsSwept)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    install.WriteFile("bootwell-backup/.undone.txt.4711.tmp", "bootwell undone runs 1\n");
    install.WriteFile("bootwell-backup/.undone.txt.notes", "the administrator's");

    SweepLeftovers(install.Dir());

    EXPECT_EQ(test::FilesIn(install.PathOf("bootwell-backup")), std::set<std::string>{".undone.txt.notes"});
}

}  // namespace
}  // namespace bootwell
