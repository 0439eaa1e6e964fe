// Two runs at once, two undos at once: each holds the installation for the
// whole of its work, so they follow each other and every one of them can be
// taken back in turn. Child processes started together, many times over, as
// two administrators (or a script and a hand) would start them.
#include "app/run/SetupRun.h"

#include "path/FilePath.h"
#include "store/backups/RunUndo.h"
#include "store/tables/DomainTable.h"
#include "tests/support/CheckedForms.h"
#include "tests/support/ExpectedReport.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/SilentView.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bootwell {
namespace {

constexpr std::time_t Start = 1700000000;
// Enough rounds for an interleaving of the two to show where one can.
constexpr int Rounds = 12;

using Files = std::map<std::string, std::string>;

Files FilesOf(const ScratchFolder& install)
{
    Files files;
    for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
        files[file] = install.ReadFile(file);
    }
    return files;
}

// A run as the program makes it: a process of its own that reads the
// primary domain first, then adds the mailbox and its domain.
bool RunAdding(const std::string& installDir, std::string_view domain)
{
    SetupEnvironment environment;
    environment.InstallDir = installDir;
    environment.HostAddress = "127.0.0.1";
    environment.Primary = PrimaryDomain(DomainTable(installDir).ReadPrimaryDomain());
    environment.Now = [] { return Start; };
    environment.Probe = [](Service, std::string_view, int) { return ProbeResult::Success(); };
    const CheckedForm form = test::Checked({"admin", std::string(domain), "secret", "secret", true});
    const DisplayTexts texts(installDir + "language/english.ini");
    test::SilentView view;
    return SetupRun(environment, texts, view).Run(form).Succeeded();
}

// Each act in a child process of its own, all let go at one moment, once
// every one of them is ready; whether each returned true.
std::vector<bool> AtOnce(const std::vector<std::function<bool()>>& acts)
{
    std::array<int, 2> start{};
    EXPECT_EQ(pipe(start.data()), 0);
    std::vector<pid_t> children;
    for (const std::function<bool()>& act : acts) {
        const pid_t child = fork();
        if (child == 0) {
            close(start[1]);
            char go = 0;
            const bool started = read(start[0], &go, 1) == 1;
            _exit(started && act() ? 0 : 1);
        }
        children.push_back(child);
    }
    close(start[0]);
    const std::string go(acts.size(), 'g');
    EXPECT_EQ(write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    close(start[1]);
    std::vector<bool> succeeded;
    for (const pid_t child : children) {
        int status = 0;
        succeeded.push_back(waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return succeeded;
}

class OneAtATime : public ::testing::Test {
protected:
    OneAtATime()
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        install.WriteFile("system.cfg", test::SystemFile({{"smtp", "", "0.0.0.0"}}));
    }

    // The primary domains domain.cfg names.
    std::vector<std::string> Primaries() const
    {
        std::vector<std::string> primaries;
        const std::string domains = install.ReadFile("domain.cfg");
        for (const std::string domain : {"one.org", "two.org"}) {
            const std::size_t at = domains.find("<domain>" + domain + "</domain>");
            if (at != std::string::npos && domains.find("<type>1</type>", at) < domains.find("</item>", at)) {
                primaries.push_back(domain);
            }
        }
        return primaries;
    }

    ScratchFolder install;
};

TEST_F(OneAtATime, TwoRunsAtOnceFollowEachOtherAndTwoUndosTakeBothBack)
{
    const Files original = FilesOf(install);
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const std::string dir = install.Dir();
        const std::vector<bool> ran =
            AtOnce({[&] { return RunAdding(dir, "one.org"); }, [&] { return RunAdding(dir, "two.org"); }});
        EXPECT_EQ(ran, (std::vector<bool>{true, true}));
        const std::string domains = install.ReadFile("domain.cfg");
        EXPECT_NE(domains.find("one.org"), std::string::npos);
        EXPECT_NE(domains.find("two.org"), std::string::npos);
        // The second run found the domain the first made primary.
        EXPECT_EQ(Primaries().size(), 1U);
        EXPECT_EQ(test::KeptRuns(dir).size(), 2U);

        EXPECT_EQ(UndoLastRun(dir).Result, UndoResult::Restored);
        EXPECT_EQ(UndoLastRun(dir).Result, UndoResult::Restored);
        ASSERT_EQ(FilesOf(install), original);
        ASSERT_EQ(test::KeptRuns(dir).size(), 0U);
    }
}

TEST_F(OneAtATime, TwoUndosAtOnceTakeBackOneRunEach)
{
    const Files original = FilesOf(install);
    const std::string dir = install.Dir();
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RunAdding(dir, "one.org"));
        ASSERT_TRUE(RunAdding(dir, "two.org"));

        const std::vector<bool> undone = AtOnce({[&] { return UndoLastRun(dir).Result == UndoResult::Restored; },
                                                 [&] { return UndoLastRun(dir).Result == UndoResult::Restored; }});

        EXPECT_EQ(undone, (std::vector<bool>{true, true}));
        ASSERT_EQ(FilesOf(install), original);
        ASSERT_EQ(test::KeptRuns(dir).size(), 0U);
    }
}

// Two scripts that name the same run at once take it back once between
// them: the other finds it taken back, and the run before stays.
TEST_F(OneAtATime, TwoUndosOfTheSameRunTakeItBackOnce)
{
    const std::string dir = install.Dir();
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RunAdding(dir, "one.org"));
        const Files afterFirst = FilesOf(install);
        ASSERT_TRUE(RunAdding(dir, "two.org"));
        const std::vector<std::string> runs = test::KeptRuns(dir);
        ASSERT_EQ(runs.size(), 2U);
        const std::string newest = NameOf(runs.back());

        // Each in a process of its own: whether it took the run back.
        const std::vector<bool> restored =
            AtOnce({[&] { return UndoNamedRun(dir, newest).Result == UndoResult::Restored; },
                    [&] { return UndoNamedRun(dir, newest).Result == UndoResult::Restored; }});

        EXPECT_EQ(std::count(restored.begin(), restored.end(), true), 1);
        EXPECT_EQ(UndoNamedRun(dir, newest).Result, UndoResult::AlreadyUndone);
        ASSERT_EQ(FilesOf(install), afterFirst);
        ASSERT_EQ(UndoLastRun(dir).Result, UndoResult::Restored);
    }
}

}  // namespace
}  // namespace bootwell
