#include "store/files/TextFile.h"
#include "store/markup/MarkupDocument.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace bootwell {
namespace {

constexpr int Records = 3000;  // about 2.3 MB
constexpr int Kills = 40;
constexpr int MaxDelayMicroseconds = 20'000;
constexpr std::mt19937::result_type Seed = 20261213;

// A domain file of the given size whose counters all read `usedTotal`: two
// values of different lengths make two texts that differ all through.
std::string DomainFileOf(int records, std::string_view usedTotal)
{
    std::string items;
    for (int i = 0; i < records; ++i) {
        items += test::DomainItem("domain" + std::to_string(i) + ".example", i == 0 ? "1" : "0", usedTotal);
    }
    return test::DomainFile("  <domain>\r\n" + items + "</domain>\r\n");
}

// A process that saves the file over and over, first with `first`, then
// alternating with `second`, until it is killed. Killed and reaped when it
// goes away, and killed with the test process should that die first.
class SavingChild {
public:
    SavingChild(const std::string& path, const std::string& first, const std::string& second)
    {
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) {
                _exit(1);
            }
            for (unsigned round = 0;; ++round) {
                WriteTextFile(path, round % 2 == 0 ? first : second).Replaced();
            }
        }
    }
    ~SavingChild()
    {
        if (pid_ > 0) {
            Kill();
        }
    }
    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;

    bool Started() const { return pid_ > 0; }

    // True when the child was still saving and died of the signal.
    bool Kill()
    {
        kill(pid_, SIGKILL);
        int status = 0;
        const bool reaped = waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
};

TEST(SaveCrash, FileKilledInTheMiddleOfSavesHoldsOneWholeTextOrTheOther)
{
    ScratchFolder install;
    const std::string path = install.PathOf("domain.cfg");
    const std::string texts[] = {DomainFileOf(Records, "1"), DomainFileOf(Records, "22")};
    // Each text parses; a file equal to one of them byte for byte parses too.
    for (const std::string& text : texts) {
        ASSERT_TRUE(MarkupDocument().Parse(text));
    }
    install.WriteFile("domain.cfg", texts[0]);

    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> delay(0, MaxDelayMicroseconds);
    int current = 0;
    int changes = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", seed " + std::to_string(Seed));
        // The child starts with the text the file does not hold, so that
        // even a short life changes the file.
        SavingChild child(path, texts[1 - current], texts[current]);
        ASSERT_TRUE(child.Started());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_TRUE(child.Kill());

        const std::string now = ReadTextFile(path).Text;
        const bool whole = now == texts[0] || now == texts[1];
        ASSERT_TRUE(whole) << "a torn file of " << now.size() << " bytes";
        const int holding = now == texts[0] ? 0 : 1;
        changes += holding != current ? 1 : 0;
        current = holding;
    }

    // What a killed save leaves behind is a hidden temporary file, never
    // anything that could pass for the file itself.
    int leftovers = 0;
    for (const std::string& name : test::FilesIn(install.Dir())) {
        if (name != "domain.cfg") {
            EXPECT_TRUE(install.PathOf(name).starts_with(test::TemporaryPrefixOf(path))) << name;
            ++leftovers;
        }
    }
    RecordProperty("file_changes", changes);
    RecordProperty("leftover_temporary_files", leftovers);
}

}  // namespace
}  // namespace bootwell
