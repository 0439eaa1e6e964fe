#include "app/check/PluginOutput.h"

#include "app/check/CheckJudge.h"
#include "app/report/MailProof.h"

namespace bootwell {

namespace {

constexpr std::string_view Prefix = "BELLWICK ";
constexpr std::string_view StateSeparator = " - ";
constexpr std::string_view PerformanceSeparator = " | ";
constexpr std::string_view Unmeasured = "U";
constexpr std::string_view SecondsUnit = "s";
constexpr std::string_view CertificateLabel = "admin_cert_days";
constexpr std::string_view DeliveryLabel = "delivery";
// A '|' would start the performance data; a line break, another line.
constexpr char PerformanceSign = '|';
constexpr char StandIn = '/';

// The line as the format allows it.
std::string Fit(std::string_view text)
{
    std::string fitted(text);
    for (char& c : fitted) {
        if (c == PerformanceSign) {
            c = StandIn;
        } else if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return fitted;
}

std::string Threshold(const std::optional<std::chrono::microseconds>& limit)
{
    return limit ? SecondsText(*limit, -1) : std::string();
}

std::string PerformanceData(const CheckOutcome& outcome)
{
    const std::string thresholds =
        ";" + Threshold(outcome.Thresholds.Warning) + ";" + Threshold(outcome.Thresholds.Critical) + ";0";
    std::string data;
    for (const ServiceCheck& service : outcome.Services) {
        data += std::string(service.Name) + "=";
        data += service.Result.Answered ? SecondsText(service.Took, -1) + std::string(SecondsUnit)
                                        : std::string(Unmeasured);
        data += thresholds + " ";
    }
    if (outcome.RoundTrip) {
        const std::optional<std::chrono::microseconds> took = DeliverySeconds(outcome.RoundTrip->Found);
        data += std::string(DeliveryLabel) + "=";
        data += took ? SecondsText(*took, -1) + std::string(SecondsUnit) : std::string(Unmeasured);
        data += ";" + Threshold(outcome.Thresholds.DeliveryWarning) + ";" +
                Threshold(outcome.Thresholds.DeliveryCritical) + ";0 ";
    }
    const bool measured = outcome.Certificate && outcome.Certificate->Expires;
    data += std::string(CertificateLabel) + "=";
    data += measured ? std::to_string(outcome.Certificate->DaysLeft) : std::string(Unmeasured);
    // Days below the warning's are a warning; below 0, critical.
    data += ";" + std::to_string(outcome.Thresholds.CertificateDays) + ":;0:";
    return data;
}

}  // namespace

std::string PluginOutput(const CheckOutcome& outcome)
{
    std::string output = std::string(Prefix) + std::string(StateWord(outcome.State)) + std::string(StateSeparator) +
                         Fit(outcome.Summary);
    if (!outcome.Gathered()) {
        return output + "\n";
    }
    for (const CheckLine& line : outcome.Lines()) {
        output += "\n[" + std::string(StateWord(line.State)) + "] " + Fit(line.Text);
    }
    return output + std::string(PerformanceSeparator) + PerformanceData(outcome) + "\n";
}

}  // namespace bootwell
