#include "app/host/InterruptSignals.h"

#include "app/host/RunInterrupt.h"

#include <windows.h>

#include <atomic>

namespace bootwell {

namespace {

// Windows ends a process whose console closes as soon as the handler
// returns, and at the latest a few seconds after: until then the run
// finishes its save and says what it saved, and ends the process itself.
constexpr DWORD CloseGraceMilliseconds = 4500;

std::atomic<RunInterrupt*> raised{nullptr};

// Called on a thread of its own.
BOOL WINAPI RaiseInterrupt(DWORD event)
{
    RunInterrupt* interrupt = raised.load();
    if (interrupt == nullptr) {
        return FALSE;
    }
    interrupt->Raise(RunInterrupt::InterruptedExit);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        Sleep(CloseGraceMilliseconds);
    }
    return TRUE;
}

}  // namespace

InterruptSignals::InterruptSignals(RunInterrupt& interrupt)
{
    raised.store(&interrupt);
    // A process started in a group of its own ignores Ctrl-C until it asks
    // for it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(RaiseInterrupt, TRUE);
}

InterruptSignals::~InterruptSignals()
{
    SetConsoleCtrlHandler(RaiseInterrupt, FALSE);
    raised.store(nullptr);
}

}  // namespace bootwell
