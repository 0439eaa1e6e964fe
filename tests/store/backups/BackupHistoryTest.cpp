#include "store/backups/BackupHistory.h"

#include "path/FilePath.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/SaveFault.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace bootwell {
namespace {

constexpr std::time_t Start = 1700000000;
constexpr std::string_view Heading = "# file, SHA-256 of its text before the run, SHA-256 of what the run wrote\n";

std::vector<std::string> RunsOf(const ScratchFolder& install, std::vector<std::string>* newerNotRuns = nullptr)
{
    BackupHistory history(install.Dir());
    FileProblem problem = history.Open();
    if (problem) {
        return {};
    }
    std::vector<std::string> runs = history.Runs(problem, newerNotRuns);
    EXPECT_FALSE(problem);
    return runs;
}

std::string MakeRun(const ScratchFolder& install, std::time_t start)
{
    BackupHistory history(install.Dir());
    FileProblem problem;
    const RunFolder run = history.MakeRun(start, problem);
    EXPECT_FALSE(problem) << problem.SystemMessage();
    return run.Name();
}

// A run as an earlier run left it: its folder and a manifest naming nothing.
void PlantRun(const ScratchFolder& install, std::string_view name)
{
    install.WriteFile("bootwell-backup/" + std::string(name) + "/manifest.txt", Heading);
}

TEST(BackupHistory, NamesARunByItsStartInUtc)
{
    const struct {
        std::time_t start;
        const char* stamp;
    } cases[] = {
        {0, "19700101-000000"},         {1700000000, "20231114-221320"}, {951782400, "20000229-000000"},  // a leap day
        {951868799, "20000229-235959"}, {4102444799, "20991231-235959"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackupHistory::StampOf(c.start), c.stamp) << c.start;
    }
}

// Twelve runs within one second, the ten newest kept: the next run must
// still sort after every one, not take the name of one that was pruned.
TEST(BackupHistory, RunNamesNeverGoBackwards)
{
    ScratchFolder install;
    std::vector<std::string> made;
    for (int run = 0; run < 12; ++run) {
        made.push_back(MakeRun(install, Start));
        BackupHistory history(install.Dir());
        ASSERT_FALSE(history.Open());
        history.Prune(BackupHistory::RunsKept, made.back());
    }
    EXPECT_EQ(made.front(), "20231114-221320");
    EXPECT_EQ(made[1], "20231114-221320-2");
    EXPECT_EQ(made.back(), "20231114-221320-12");
    EXPECT_EQ(RunsOf(install), std::vector<std::string>(made.begin() + 2, made.end()));

    EXPECT_EQ(MakeRun(install, Start), "20231114-221320-13");
    // A clock that stands behind the newest run.
    EXPECT_EQ(MakeRun(install, Start - 3600), "20231114-221320-14");
    EXPECT_EQ(MakeRun(install, Start + 1), "20231114-221321");
    EXPECT_EQ(RunsOf(install).back(), "20231114-221321");
}

TEST(BackupHistory, ARunIsAFolderOfARunsNameWithAManifestOfTheWizards)
{
    ScratchFolder install;
    for (const char* name : {"20231114-221321", "20231114-221320-2", "20231114-221320", "20231114-221320-10"}) {
        PlantRun(install, name);
    }
    // Names that are no run's, and run names that hold no run.
    for (const char* name :
         {"20231114-22132", "2023111a-221320", "20231114-221320-01", "20231114-221320-1", "20231114_221320", "notes"}) {
        PlantRun(install, name);
    }
    install.WriteFile("bootwell-backup/20231114-221322/manifest.txt", "# my own notes\n");
    install.WriteFile("bootwell-backup/20231114-221323/domain.cfg", "the administrator's");
    install.WriteFile("bootwell-backup/20231114-221324", "a file");

    std::vector<std::string> newerNotRuns;
    EXPECT_EQ(RunsOf(install, &newerNotRuns), (std::vector<std::string>{"20231114-221320", "20231114-221320-2",
                                                                        "20231114-221320-10", "20231114-221321"}));
    EXPECT_EQ(newerNotRuns, (std::vector<std::string>{"20231114-221322", "20231114-221323", "20231114-221324"}));
    EXPECT_EQ(RunsOf(ScratchFolder()), std::vector<std::string>{});
}

// Whatever is not a run's, in a run's folder or beside it, stays: the
// administrator's notes, and folders that merely look like runs.
TEST(BackupHistory, PruningRemovesOnlyWhatTheRunsMade)
{
    ScratchFolder install;
    for (std::time_t start = Start; start < Start + 12; ++start) {
        const std::string name = BackupHistory::StampOf(start);
        PlantRun(install, name);
        install.WriteFile("bootwell-backup/" + name + "/notes.txt", "mine");
    }
    for (int i = 0; i < 12; ++i) {
        install.WriteFile("bootwell-backup/20231114-2200" + std::to_string(10 + i) + "/domain.cfg", "mine");
    }

    BackupHistory history(install.Dir());
    ASSERT_FALSE(history.Open());
    history.Prune(BackupHistory::RunsKept, "");

    // The two oldest runs lose their manifests and so are runs no more.
    const std::vector<std::string> runs = RunsOf(install);
    ASSERT_EQ(runs.size(), BackupHistory::RunsKept);
    EXPECT_EQ(runs.front(), BackupHistory::StampOf(Start + 2));
    for (std::time_t start = Start; start < Start + 12; ++start) {
        EXPECT_EQ(install.ReadFile("bootwell-backup/" + BackupHistory::StampOf(start) + "/notes.txt"), "mine");
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(install.ReadFile("bootwell-backup/20231114-2200" + std::to_string(10 + i) + "/domain.cfg"), "mine");
    }
}

TEST(BackupHistory, ANewRunIsMarkedAsARunBeforeItKeepsAnything)
{
    ScratchFolder install;
    const std::string name = MakeRun(install, Start);

    EXPECT_EQ(install.ReadFile("bootwell-backup/" + name + "/manifest.txt"), Heading);
    EXPECT_EQ(RunsOf(install), std::vector<std::string>{name});
}

// Where bootwell-backup is a file, no run can be kept; a dry run meets the
// same reason as the run.
TEST(BackupHistory, NoRunIsKeptWhereBootwellBackupIsAFile)
{
    ScratchFolder install;
    install.WriteFile("bootwell-backup", "a file");
    BackupHistory history(install.Dir());
    FileProblem problem;
    const RunFolder run = history.MakeRun(Start, problem);

    EXPECT_FALSE(run.IsOpen());
    EXPECT_NE(problem.SystemCode, 0);
    EXPECT_EQ(history.ProveRunCanBeMade().SystemCode, problem.SystemCode);
    EXPECT_EQ(install.ReadFile("bootwell-backup"), "a file");
}

TEST(BackupHistory, ProvesARunCanBeMadeWithoutMakingIt)
{
    ScratchFolder install;
    EXPECT_FALSE(BackupHistory(install.Dir()).ProveRunCanBeMade());
    EXPECT_FALSE(install.Exists("bootwell-backup"));

    install.WriteFile("bootwell-backup/notes.txt", "mine");
    EXPECT_FALSE(BackupHistory(install.Dir()).ProveRunCanBeMade());

    test::FailingFileSystem files;
    files.FailUnder(test::FailingFileSystem::Call::OpenForWriting, install.PathOf("bootwell-backup"));
    EXPECT_EQ(BackupHistory(install.Dir()).ProveRunCanBeMade().Error, FileError::AccessDenied);
    EXPECT_EQ(test::FilesIn(install.PathOf("bootwell-backup")), std::set<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace bootwell
