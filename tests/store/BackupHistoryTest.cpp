#include "store/BackupHistory.h"

#include "store/FilePlatform.h"
#include "tests/support/SaveFault.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace bootwell {
namespace {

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

TEST(BackupHistory, RunsWithinOneSecondGetFoldersOfTheirOwn)
{
    ScratchFolder install;
    const BackupHistory history(install.Dir());
    std::vector<std::string> made;
    for (int run = 0; run < 11; ++run) {
        FileProblem problem;
        made.push_back(history.MakeRun(1700000000, problem));
        EXPECT_FALSE(problem);
    }

    EXPECT_EQ(made.front(), PathIn(history.Root(), "20231114-221320"));
    EXPECT_EQ(made[1], PathIn(history.Root(), "20231114-221320-2"));
    EXPECT_EQ(made.back(), PathIn(history.Root(), "20231114-221320-11"));
    // In the order they were made, -10 after -9.
    EXPECT_EQ(history.Runs(), made);
}

TEST(BackupHistory, ListsOnlyRunsOldestFirst)
{
    ScratchFolder install;
    const std::string root = BackupHistory(install.Dir()).Root();
    for (const char* name :
         {"20231114-221321", "20231114-221320-2", "20231114-221320", "20231114-221320-10", "20231114-22132",
          "2023111a-221320", "20231114-221320-01", "20231114-221320-1", "20231114_221320", "notes"}) {
        std::filesystem::create_directories(PathIn(root, name));
    }

    const std::vector<std::string> expected = {PathIn(root, "20231114-221320"), PathIn(root, "20231114-221320-2"),
                                               PathIn(root, "20231114-221320-10"), PathIn(root, "20231114-221321")};
    EXPECT_EQ(BackupHistory(install.Dir()).Runs(), expected);
    EXPECT_EQ(BackupHistory(ScratchFolder().Dir()).Runs(), std::vector<std::string>{});
}

TEST(BackupHistory, PruningKeepsTheNewestRunsAndWhatIsNoRun)
{
    ScratchFolder install;
    const BackupHistory history(install.Dir());
    std::vector<std::string> runs;
    for (std::time_t start = 1700000000; start < 1700000012; ++start) {
        FileProblem problem;
        runs.push_back(history.MakeRun(start, problem));
        install.WriteFile("bootwell-backup/" + BackupHistory::StampOf(start) + "/domain.cfg", "text");
    }
    install.WriteFile("bootwell-backup/notes/read-me.txt", "mine");
    // A run whose clock stood behind the others is kept all the same.
    FileProblem problem;
    const std::string behind = history.MakeRun(1600000000, problem);

    history.Prune(10, behind);

    std::vector<std::string> expected(runs.begin() + 3, runs.end());
    expected.insert(expected.begin(), behind);
    EXPECT_EQ(history.Runs(), expected);
    EXPECT_EQ(install.ReadFile("bootwell-backup/notes/read-me.txt"), "mine");
}

}  // namespace
}  // namespace bootwell
