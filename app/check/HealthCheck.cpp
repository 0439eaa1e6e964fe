#include "app/check/HealthCheck.h"

#include "app/setup/ServiceSweep.h"
#include "install/SystemConfig.h"

#include <utility>

namespace bootwell {

namespace {

// The sign-ins and the certificate come of what another part needs too:
// the round trip signs in, and the services' probe shows the certificate.
void LeaveOutOthers(const std::optional<CheckParts>& only, CheckOutcome& outcome)
{
    outcome.Only = only;
    if (!only) {
        return;
    }
    // What an asked part found nothing for, with the service it needed.
    for (const auto& [part, why, service, found] :
         {std::tuple{CheckPart::Certificate, TextId::CheckCertificateUntold, Service::Admin,
                     outcome.Certificate.has_value()},
          {CheckPart::Relay, TextId::CheckRelayUntold, Service::Smtp, outcome.Relay.has_value()}}) {
        if (only->Has(part) && !found) {
            for (const ServiceCheck& each : outcome.Services) {
                if (each.Id == service) {
                    outcome.Untold.push_back({part, why, each.Label, each.Host, each.Port, {}});
                }
            }
        }
    }
    if (!Includes(only, CheckPart::Services)) {
        outcome.Services.clear();
    }
    if (!Includes(only, CheckPart::SignIns)) {
        outcome.SignIns.clear();
    }
    if (!Includes(only, CheckPart::Certificate)) {
        outcome.Certificate.reset();
    }
}

}  // namespace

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
    if (required && Includes(request.Only, CheckPart::Relay)) {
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
    LeaveOutOthers(request.Only, outcome);
    return outcome;
}

}  // namespace bootwell
