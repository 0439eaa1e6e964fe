#pragma once

#include "app/check/CheckOutcome.h"
#include "app/setup/SetupEnvironment.h"
#include "domain/DomainName.h"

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
    // Asks DNS about this domain where there is one.
    std::optional<DomainName> Domain;
    // Sends a message to this address and finds it over POP3, where it is
    // not empty and the sign-in is asked for.
    std::string RoundTripTo;
    // The server's own domain, for the relay test's second sender.
    std::string LocalDomain;
    // The parts asked for; nothing: every one. The services are probed
    // for each part, since each needs one of them, and the relay is tested
    // only where its part is asked for.
    std::optional<CheckParts> Only;
};

// bootwell --check's findings, gathered by the sweep a run makes
// (ServiceSweep) and with nothing written: the four services probed at
// once, DNS asked beside them, and each sign-in as soon as its service
// answered, at SMTP where system.cfg requires authentication. The
// environment's clock gives the moment the certificate's days count from.
// The outcome holds
// the findings of the parts asked for alone; their
// states and lines are left to JudgeCheck. Nothing when the environment's
// interrupt was raised: the check then waits for nothing it started.
std::optional<CheckOutcome> GatherHealth(const SetupEnvironment& environment, const HealthCheckRequest& request);

}  // namespace bootwell
