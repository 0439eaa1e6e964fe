#include "app/check/CheckOutcome.h"

namespace bootwell {

std::optional<std::chrono::microseconds> CheckThresholds::WarningFor(Service service) const
{
    const std::optional<std::chrono::microseconds>& own = ServiceWarning[static_cast<std::size_t>(service)];
    return own ? own : Warning;
}

std::optional<std::chrono::microseconds> CheckThresholds::CriticalFor(Service service) const
{
    const std::optional<std::chrono::microseconds>& own = ServiceCritical[static_cast<std::size_t>(service)];
    return own ? own : Critical;
}

std::vector<CheckLine> CheckOutcome::Lines() const
{
    std::vector<CheckLine> lines;
    for (const ServiceCheck& service : Services) {
        lines.push_back({service.State, service.Line});
    }
    for (const SignInCheck& signIn : SignIns) {
        lines.push_back({signIn.State, signIn.Line});
    }
    if (Relay) {
        lines.insert(lines.end(), Relay->Lines.begin(), Relay->Lines.end());
    }
    if (RoundTrip) {
        lines.insert(lines.end(), RoundTrip->Lines.begin(), RoundTrip->Lines.end());
    }
    if (Certificate) {
        lines.push_back({Certificate->State, Certificate->Line});
    }
    if (Dns) {
        lines.insert(lines.end(), Dns->Lines.begin(), Dns->Lines.end());
    }
    for (const UntoldPart& untold : Untold) {
        lines.push_back(untold.Line);
    }
    return lines;
}

CheckOutcome CheckOutcome::Unknown(std::string why)
{
    CheckOutcome outcome;
    outcome.State = CheckState::Unknown;
    outcome.Summary = std::move(why);
    return outcome;
}

}  // namespace bootwell
