#pragma once

namespace bootwell {

class RunInterrupt;

// While it lives, the platform's requests to stop raise `interrupt` instead
// of ending the process at once: SIGINT, SIGTERM and SIGHUP on Linux; Ctrl-C,
// Ctrl-Break and the console's window closed on Windows. A second request
// of the same kind on Linux ends the process as usual. Only one lives at a
// time. InterruptSignalsLinux.cpp and InterruptSignalsWin32.cpp hold the
// platform's side.
class InterruptSignals {
public:
    explicit InterruptSignals(RunInterrupt& interrupt);
    ~InterruptSignals();

    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;
};

}  // namespace bootwell
