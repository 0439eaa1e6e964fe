#pragma once

#include "app/check/CheckOptions.h"
#include "app/setup/SetupEnvironment.h"
#include "install/ServerInstall.h"
#include "probe/ServiceProbe.h"
#include "probe/SocketWait.h"
#include "probe/dns/ThisMachine.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// What bootwell --check takes from its surroundings beyond its options, so
// that tests can point it at a temporary installation, loopback services
// and a machine of their own: a run's environment, of which it takes the
// installation's folder and address, the clock and the interrupt (once
// raised, the check says it was interrupted, UNKNOWN, at once), and the
// part below that only the check takes. The probe, the sign-in and DNS it
// makes itself, each ending within its whole time.
struct CheckEnvironment : SetupEnvironment {
    // Where its texts come from, where the installation has one.
    std::string LanguageFile;
    // This machine as the DNS verdicts see it.
    ThisMachine Machine;
    ServiceProbe::Resolver Resolver = ServiceProbe::SystemResolver();
    // When the check began, which its whole time counts from (but for a
    // password typed at a terminal); nothing: when RunCheck begins.
    std::optional<SocketClock::time_point> Started;

    // The installation bootwell lives in, on this machine.
    static CheckEnvironment For(const InstallContext& context);
};

// bootwell --check: the proof a run gives, for the monitoring that
// administrators already run. It reads the installation as a run does,
// probes the four services at once, asks DNS beside them and signs in at
// once, and changes nothing but the file of --output; all of it within the time-out less a second
// (WholeCheckTime). What it found goes to `out` in the format the
// options choose, and the exit code is its state's: 0 OK, 1 WARNING, 2
// CRITICAL, 3 UNKNOWN. Whatever keeps it from telling (no system.cfg, no
// password, a password file others may read) is UNKNOWN, with the reason
// as its one first line. The password, where a mailbox is given, comes
// from the password file or one line of `in`, at a terminal asked for once
// on `err`, without echo; it is never printed.
int RunCheck(const CheckOptions& options, const CheckEnvironment& environment, std::FILE* in, std::FILE* out,
             std::FILE* err);

// RunCheck for the installation bootwell lives in; it starts the socket
// layer itself, and takes Ctrl-C, SIGTERM and SIGHUP as its interrupt. What it
// left waiting on a thread of its own when it was interrupted ends on its
// own; EndIfInterrupted (Unattended.h) ends the process without it.
int RunCheckCommand(const CheckOptions& options, std::FILE* in, std::FILE* out, std::FILE* err);

// A check that could not start, such as one with a wrong option: UNKNOWN,
// saying why, in `format` and where `output` names (else on `out`), as a
// check that ran says what it found.
int RefuseCheck(std::string_view why, CheckFormat format, const std::optional<std::string>& output, std::FILE* out,
                std::FILE* err);
// RefuseCheck for a command line that cannot be run: the JSON says so
// (argumentsRefused), so that a play can fail the task.
int RefuseCheckArguments(std::string_view why, CheckFormat format, const std::optional<std::string>& output,
                         std::FILE* out, std::FILE* err);

}  // namespace bootwell
