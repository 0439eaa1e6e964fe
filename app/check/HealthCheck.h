#pragma once

#include "app/check/CheckOutcome.h"
#include "probe/MailboxSignIn.h"
#include "probe/ServiceProbe.h"
#include "probe/SocketWait.h"
#include "probe/dns/DnsCheck.h"
#include "probe/dns/DnsServerAddress.h"
#include "probe/dns/ThisMachine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bootwell {

class RunInterrupt;

// What the check asks beyond the four services.
struct HealthCheckRequest {
    // Signs in with this login name where it is not empty.
    std::string Login;
    std::string Password;
    // Asks DNS about this domain (in its ASCII form) where it is not empty.
    std::string Domain;
};

// Everything the check takes from its surroundings, so that tests can
// point it at a temporary installation, loopback services, a DNS stub and
// a fixed clock.
struct HealthCheckEnvironment {
    std::string InstallDir;
    // Where a service that listens on every address is probed.
    std::string HostAddress;
    // This machine as the DNS verdicts see it.
    ThisMachine Machine;
    // Each of their calls ends within its time-out as a whole, and by the
    // deadline.
    ServiceProbe Probe;
    MailboxSignIn SignIn;
    // The DNS server asked; nothing: the system's.
    std::optional<DnsServerAddress> DnsServer;
    // When the whole check ends, every part of it: the probes, the sign-ins
    // and DNS (which has DnsCheck::LongestWait at most).
    SocketClock::time_point Deadline = SocketClock::time_point::max();
    // Seconds since 1970, for the certificate's days.
    std::function<std::int64_t()> Now;
    // Asked while the check waits; none: it is never cut short.
    const RunInterrupt* Interrupt = nullptr;
};

// bootwell --check's findings, gathered as a run gathers them and with
// nothing written: the four services probed at once, DNS asked beside
// them, and each sign-in as soon as its service answered its probe. The
// outcome's states and lines are left to JudgeCheck.
class HealthCheck {
public:
    explicit HealthCheck(const HealthCheckEnvironment& environment);

    // Nothing when the interrupt was raised: the check then waits for
    // nothing it started, which ends on its own by the deadline.
    std::optional<CheckOutcome> Run(const HealthCheckRequest& request) const;

private:
    const HealthCheckEnvironment& environment_;
};

}  // namespace bootwell
