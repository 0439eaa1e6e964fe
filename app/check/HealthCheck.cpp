#include "app/check/HealthCheck.h"

#include "app/setup/ServiceSweep.h"
#include "install/SystemConfig.h"

#include <utility>

namespace bootwell {

std::optional<CheckOutcome> GatherHealth(const SetupEnvironment& environment, const HealthCheckRequest& request)
{
    const SystemConfig systemConfig(environment.InstallDir);
    const bool required = systemConfig.ReadSmtpAuthentication().value_or(false);
    std::optional<SignInPlan> signIn;
    if (!request.Login.empty()) {
        signIn = SignInPlan{request.Login, request.Password, required, request.RoundTripTo};
    }
    // Only where system.cfg requires authentication is a relay a fault.
    std::optional<RelayPlan> relay;
    if (required) {
        relay = RelayPlan{request.LocalDomain};
    }
    ServiceSweep sweep(environment, systemConfig, std::move(signIn), request.Domain, std::move(relay));
    for (std::size_t i = 0; i < sweep.Services().size(); ++i) {
        if (!sweep.AwaitService(i)) {
            return std::nullopt;
        }
    }
    CheckOutcome outcome;
    outcome.CheckedAt = static_cast<std::int64_t>(environment.Now());
    for (const ServiceFinding& service : sweep.Services()) {
        outcome.Services.push_back({service, {}, {}});
        if (ServerServiceOf(service.Id).Ssl && service.Result.Answered) {
            outcome.Certificate = CertificateCheck::Of(service, service.Result.Certificate);
        }
    }
    if (!sweep.AwaitSignIns()) {
        return std::nullopt;
    }
    for (const SignInFinding& found : sweep.SignIns()) {
        outcome.SignIns.push_back({found, {}, {}});
    }
    if (!sweep.AwaitRelay() || !sweep.AwaitRoundTrip()) {
        return std::nullopt;
    }
    if (sweep.Relay()) {
        outcome.Relay = ProofCheck<RelayFinding>{*sweep.Relay(), {}, {}};
    }
    if (sweep.RoundTrip()) {
        outcome.RoundTrip = ProofCheck<RoundTripFinding>{*sweep.RoundTrip(), {}, {}};
    }
    if (!sweep.AwaitDns()) {
        return std::nullopt;
    }
    if (sweep.Dns()) {
        outcome.Dns = DnsCheckResult{*sweep.Dns(), {}, {}, false, {}};
    }
    return outcome;
}

}  // namespace bootwell
