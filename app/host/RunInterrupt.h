#pragma once

#include <atomic>

namespace bootwell {

// A request to end a run before its end: Ctrl-C, SIGTERM or SIGHUP (InterruptSignals
// raises it), or a test that stops a run at a step of its choosing. The run
// is handed it and looks at it between its saves and while it waits, so that
// it finishes the save in progress, starts no other, and waits for no probe
// or sign-in. Raised from a signal handler or from any thread.
class RunInterrupt {
public:
    // As shells report a process that the signal ended: 128 and its number.
    static constexpr int HungUpExit = 129;       // SIGHUP: the terminal or the session ended
    static constexpr int InterruptedExit = 130;  // SIGINT, Ctrl-C
    static constexpr int TerminatedExit = 143;   // SIGTERM

    // The first request stays, with the exit code it asks for.
    void Raise(int exitCode) noexcept
    {
        int none = 0;
        exitCode_.compare_exchange_strong(none, exitCode);
    }
    bool Raised() const noexcept { return exitCode_.load() != 0; }
    // 0 while none was raised.
    int ExitCode() const noexcept { return exitCode_.load(); }

    // Whether a process's exit code is one that an interrupt asks for.
    static bool IsExitOfOne(int exitCode)
    {
        return exitCode == HungUpExit || exitCode == InterruptedExit || exitCode == TerminatedExit;
    }

private:
    // Lock-free, so that a signal handler may raise it.
    static_assert(std::atomic<int>::is_always_lock_free);
    std::atomic<int> exitCode_{0};
};

}  // namespace bootwell
