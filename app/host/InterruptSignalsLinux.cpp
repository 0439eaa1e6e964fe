#include "app/host/InterruptSignals.h"

#include "app/host/RunInterrupt.h"

#include <signal.h>

#include <atomic>

namespace bootwell {

namespace {

std::atomic<RunInterrupt*> raised{nullptr};
struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

extern "C" void RaiseInterrupt(int signal)
{
    if (RunInterrupt* interrupt = raised.load()) {
        interrupt->Raise(signal == SIGTERM ? RunInterrupt::TerminatedExit : RunInterrupt::InterruptedExit);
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
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

InterruptSignals::~InterruptSignals()
{
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    raised.store(nullptr);
}

}  // namespace bootwell
