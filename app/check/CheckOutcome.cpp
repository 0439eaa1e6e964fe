#include "app/check/CheckOutcome.h"

namespace bootwell {

std::string_view StateWord(CheckState state)
{
    switch (state) {
    case CheckState::Ok:
        return "OK";
    case CheckState::Warning:
        return "WARNING";
    case CheckState::Critical:
        return "CRITICAL";
    case CheckState::Unknown:
        break;
    }
    return "UNKNOWN";
}

int ExitCodeOf(CheckState state) { return static_cast<int>(state); }

std::vector<CheckLine> CheckOutcome::Lines() const
{
    std::vector<CheckLine> lines;
    for (const ServiceCheck& service : Services) {
        lines.push_back({service.State, service.Line});
    }
    for (const SignInCheck& signIn : SignIns) {
        lines.push_back({signIn.State, signIn.Line});
    }
    if (Certificate) {
        lines.push_back({Certificate->State, Certificate->Line});
    }
    if (Dns) {
        lines.insert(lines.end(), Dns->Lines.begin(), Dns->Lines.end());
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
