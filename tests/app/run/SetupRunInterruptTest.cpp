// A run interrupted at a step of the test's choosing, as Ctrl-C or SIGTERM
// would interrupt it: it finishes the save it is in, starts no other, and
// waits for no probe or sign-in.
#include "app/host/RunInterrupt.h"
#include "app/run/SetupRun.h"

#include "store/backups/RunUndo.h"
#include "tests/support/CheckedForms.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/ProbeGate.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/SilentView.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bootwell {
namespace {

constexpr std::time_t Start = 1700000000;
const std::vector<test::ServiceSettings> Services = {{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}};
const SignInResult Accepted{SignInOutcome::Accepted, {}, ProbeResult::Success()};

// A fresh installation, and a run of it that services would answer at
// once, with an interrupt that the test raises.
class InterruptibleRun {
public:
    InterruptibleRun()
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        install.WriteFile("system.cfg", test::SystemFile(Services));
        before = Files();
        environment.InstallDir = install.Dir();
        environment.HostAddress = "127.0.0.1";
        environment.Now = [] { return Start; };
        environment.Interrupt = interrupt.get();
        // Counted on threads the run may leave behind, which hold it too.
        environment.Probe = [probes = probes](Service, std::string_view, int) {
            ++*probes;
            return ProbeResult::Success();
        };
        environment.SignIn = [](const SignInRequest&) { return Accepted; };
    }
    // What holds a probe or a sign-in lets go, so that no thread the run
    // left behind waits for ever.
    ~InterruptibleRun() { gate->Open(); }

    InterruptibleRun(const InterruptibleRun&) = delete;
    InterruptibleRun& operator=(const InterruptibleRun&) = delete;

    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
            files[file] = install.ReadFile(file);
        }
        return files;
    }

    SetupOutcome Run()
    {
        const CheckedForm form = test::Checked({"admin", "example.com", "secret", "secret", true});
        const DisplayTexts texts(install.PathOf("language/english.ini"));
        test::SilentView view;
        return SetupRun(environment, texts, view).Run(form);
    }

    // Raises the interrupt, as a signal would, and never ends until the
    // run is over: the run must not wait for it.
    template <typename Result>
    std::function<Result()> RaiseAndHang(Result result)
    {
        return [gate = gate, interrupt = interrupt, result] {
            interrupt->Raise(RunInterrupt::InterruptedExit);
            gate->Pass();
            return result;
        };
    }

    ScratchFolder install;
    // Held by the threads that the run leaves behind, too.
    std::shared_ptr<RunInterrupt> interrupt = std::make_shared<RunInterrupt>();
    SetupEnvironment environment;
    std::shared_ptr<std::atomic<int>> probes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<test::ProbeGate> gate = std::make_shared<test::ProbeGate>();
    std::map<std::string, std::string> before;
};

std::vector<std::string> ChangedFiles(const SetupOutcome& outcome)
{
    std::vector<std::string> files;
    for (const ChangedFile& file : outcome.Changed) {
        files.push_back(file.File);
    }
    return files;
}

TEST(SetupRunInterrupt, BeforeTheRunNothingIsChangedOrProbed)
{
    InterruptibleRun run;
    run.interrupt->Raise(RunInterrupt::TerminatedExit);

    const SetupOutcome outcome = run.Run();

    EXPECT_TRUE(outcome.Interrupted);
    EXPECT_TRUE(outcome.Changed.empty());
    EXPECT_EQ(outcome.BackupFolder, "");
    EXPECT_EQ(run.Files(), run.before);
    EXPECT_FALSE(run.install.Exists("bootwell-backup"));
    EXPECT_EQ(*run.probes, 0);
    EXPECT_EQ(run.interrupt->ExitCode(), RunInterrupt::TerminatedExit);
}

// Raised while a file is being replaced, that save goes through, no other
// is started and no service probed; what was saved is kept for --undo.
TEST(SetupRunInterrupt, DuringASaveThatSaveIsFinishedAndNoOtherStarted)
{
    const struct {
        const char* file;
        std::vector<std::string> saved;
    } cases[] = {
        {"domain.cfg", {"domain.cfg"}},
        // The mailbox's domain is charged for it in the same step.
        {"userauth.cfg", {"domain.cfg", "userauth.cfg"}},
        {"system.cfg", {"domain.cfg", "userauth.cfg", "system.cfg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        InterruptibleRun run;
        test::FailingFileSystem files;
        files.OnCall(test::FailingFileSystem::Call::Rename, run.install.PathOf(c.file),
                     [&run] { run.interrupt->Raise(RunInterrupt::InterruptedExit); });

        const SetupOutcome outcome = run.Run();

        EXPECT_TRUE(outcome.Interrupted);
        EXPECT_EQ(ChangedFiles(outcome), c.saved);
        EXPECT_FALSE(outcome.BackupFolder.empty());
        const std::map<std::string, std::string> after = run.Files();
        for (const auto& [file, text] : run.before) {
            const bool saved = std::find(c.saved.begin(), c.saved.end(), file) != c.saved.end();
            EXPECT_EQ(after.at(file) != text, saved) << file;
        }
        EXPECT_EQ(*run.probes, 0);
        EXPECT_EQ(outcome.Report, "Bootwell starting......\r\n\r\n");

        ASSERT_EQ(UndoLastRun(run.install.Dir()).Result, UndoResult::Restored);
        EXPECT_EQ(run.Files(), run.before);
    }
}

// A probe or a sign-in that never ends does not hold an interrupted run.
TEST(SetupRunInterrupt, WhileAProbeOrASignInWaitsTheRunEndsAtOnce)
{
    for (const bool inSignIn : {false, true}) {
        SCOPED_TRACE(inSignIn ? "sign-in" : "probe");
        InterruptibleRun run;
        if (inSignIn) {
            const auto hang = run.RaiseAndHang(Accepted);
            run.environment.SignIn = [hang](const SignInRequest&) { return hang(); };
        } else {
            const auto hang = run.RaiseAndHang(ProbeResult::Success());
            run.environment.Probe = [hang](Service service, std::string_view, int) {
                return service == Service::Pop3 ? hang() : ProbeResult::Success();
            };
        }

        const SetupOutcome outcome = run.Run();

        EXPECT_TRUE(outcome.Interrupted);
        EXPECT_EQ(ChangedFiles(outcome), (std::vector<std::string>{"domain.cfg", "userauth.cfg", "system.cfg"}));
        EXPECT_TRUE(outcome.SignIns.empty());
        // The run awaited nothing after the interrupt: not the probe that
        // hangs, nor anything after it.
        EXPECT_LE(outcome.Services.size(), inSignIn ? 4U : 1U);
        // The report stops where the run did.
        EXPECT_EQ(outcome.Report.find("Bootwell finish."), std::string::npos);
    }
}

}  // namespace
}  // namespace bootwell
