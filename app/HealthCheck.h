#pragma once

#include "app/CheckOutcome.h"
#include "probe/MailboxSignIn.h"
#include "probe/ServiceProbe.h"
#include "probe/dns/DnsCheck.h"
#include "probe/dns/DnsServerAddress.h"
#include "probe/dns/ThisMachine.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace bootwell {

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
    // Each of their calls ends within its time-out as a whole.
    ServiceProbe Probe;
    MailboxSignIn SignIn;
    // The DNS server asked; nothing: the system's.
    std::optional<DnsServerAddress> DnsServer;
    // DNS's one deadline, which starts with the probes.
    std::chrono::milliseconds DnsWithin = DnsCheck::LongestWait;
    // Seconds since 1970, for the certificate's days.
    std::function<std::int64_t()> Now;
};

// bootwell --check's findings, gathered as a run gathers them and with
// nothing written: the four services probed at once, DNS asked beside
// them, then the sign-ins at once. The outcome's states and lines are
// left to JudgeCheck.
class HealthCheck {
public:
    explicit HealthCheck(const HealthCheckEnvironment& environment);

    CheckOutcome Run(const HealthCheckRequest& request) const;

private:
    void SignIn(const HealthCheckRequest& request, CheckOutcome& outcome) const;

    const HealthCheckEnvironment& environment_;
};

}  // namespace bootwell
