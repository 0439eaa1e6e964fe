#include "app/host/InterruptSignals.h"

#include "app/host/RunInterrupt.h"

#include <signal.h>

#include <atomic>

namespace bootwell {

namespace {

std::atomic<RunInterrupt*> raised{nullptr};
// Each signal taken, with the exit code it asks for, as shells report a
// process it ended. SIGHUP too: a check or a run whose terminal or session
// ends (a scheduler's process group closed, an SSH session gone) still
// answers in its form, and a run finishes the save in progress.
struct TakenSignal {
    int Number;
    int ExitCode;
    struct sigaction Previous;
};
TakenSignal taken[] = {
    {SIGINT, RunInterrupt::InterruptedExit, {}},
    {SIGTERM, RunInterrupt::TerminatedExit, {}},
    {SIGHUP, RunInterrupt::HungUpExit, {}},
};

extern "C" void RaiseInterrupt(int signal)
{
    RunInterrupt* interrupt = raised.load();
    for (const TakenSignal& each : taken) {
        if (interrupt != nullptr && each.Number == signal) {
            interrupt->Raise(each.ExitCode);
        }
    }
}

}  // namespace

InterruptSignals::InterruptSignals(RunInterrupt& interrupt)
{
    raised.store(&interrupt);
    struct sigaction action {};
    action.sa_handler = RaiseInterrupt;
    sigemptyset(&action.sa_mask);
    // Not restarted: a password asked for at the terminal is given up at
    // once. The first signal is the run's to answer; another ends it.
    action.sa_flags = SA_RESETHAND;
    for (TakenSignal& each : taken) {
        sigaction(each.Number, &action, &each.Previous);
    }
}

InterruptSignals::~InterruptSignals()
{
    for (const TakenSignal& each : taken) {
        sigaction(each.Number, &each.Previous, nullptr);
    }
    raised.store(nullptr);
}

}  // namespace bootwell
