#include "app/check/PluginOutput.h"

#include "app/check/CheckJudge.h"
#include "app/report/MailProof.h"

#include <algorithm>
#include <iterator>

namespace bootwell {

namespace {

constexpr std::string_view Prefix = "BELLWICK ";
constexpr std::string_view StateSeparator = " - ";
constexpr std::string_view PerformanceSeparator = " | ";
constexpr std::string_view Unmeasured = "U";
constexpr std::string_view SecondsUnit = "s";
constexpr std::string_view CertificateLabel = "admin_cert_days";
constexpr std::string_view DeliveryLabel = "delivery";
constexpr std::size_t FirstLineLimit = 80;

// A '|' would start the performance data; a line break, another line.
// The first line is also what Nagios keeps in its status and log, where a
// ';' separates fields (it writes ':' instead), and what its notifications
// pass on, where its default illegal_macro_output_chars are dropped. A
// language file words these lines too, so they are made fit here, where
// they are written.
struct StandIn {
    char Sign;
    // '\0': the sign is left out.
    char Instead;
    bool FirstLineOnly;
};
constexpr StandIn StandIns[] = {
    {'|', '/', false}, {'\r', ' ', false}, {'\n', ' ', false}, {';', ',', true},  {'`', '\0', true}, {'~', '-', true},
    {'$', '\0', true}, {'&', '+', true},   {'\'', '\0', true}, {'"', '\0', true}, {'<', '(', true},  {'>', ')', true},
};

// The line as the format allows it.
std::string Fit(std::string_view text, bool firstLine)
{
    std::string fitted;
    fitted.reserve(text.size());
    for (const char c : text) {
        const auto standIn = std::find_if(std::begin(StandIns), std::end(StandIns), [&](const StandIn& s) {
            return s.Sign == c && (firstLine || !s.FirstLineOnly);
        });
        if (standIn == std::end(StandIns)) {
            fitted += c;
        } else if (standIn->Instead != '\0') {
            fitted += standIn->Instead;
        }
    }
    return fitted;
}

std::string Threshold(const std::optional<TimeRange>& limit) { return limit ? limit->Text() : std::string(); }

std::string PerformanceData(const CheckOutcome& outcome)
{
    std::string data;
    for (const ServiceCheck& service : outcome.Services) {
        const std::string thresholds = ";" + Threshold(outcome.Thresholds.WarningFor(service.Id)) + ";" +
                                       Threshold(outcome.Thresholds.CriticalFor(service.Id)) + ";0";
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
    // Given also where the admin service did not answer, so that its graph
    // shows the gap; but not where the check was limited to other parts.
    if (!outcome.Covers(CheckPart::Certificate)) {
        return data.empty() ? data : data.substr(0, data.size() - 1);
    }
    const bool measured = outcome.Certificate && outcome.Certificate->Expires;
    data += std::string(CertificateLabel) + "=";
    data += measured ? std::to_string(outcome.Certificate->DaysLeft) : std::string(Unmeasured);
    // Days below the warning's are a warning; below the critical's, critical.
    data += ";" + std::to_string(outcome.Thresholds.CertificateDays) + ":;" +
            std::to_string(outcome.Thresholds.CertificateCriticalDays) + ":";
    return data;
}

}  // namespace

std::size_t HeadlineRoom(CheckState state)
{
    const std::size_t prefix = Prefix.size() + StateWord(state).size() + StateSeparator.size();
    return prefix < FirstLineLimit ? FirstLineLimit - prefix : 0;
}

std::string PluginOutput(const CheckOutcome& outcome)
{
    std::string output = std::string(Prefix) + std::string(StateWord(outcome.State)) + std::string(StateSeparator);
    if (!outcome.Gathered()) {
        return output + Fit(outcome.Summary, true) + "\n";
    }
    output += Fit(outcome.Headline, true);
    if (const std::string data = PerformanceData(outcome); !data.empty()) {
        output += std::string(PerformanceSeparator) + data;
    }
    for (const CheckLine& line : outcome.Lines()) {
        output += "\n[" + std::string(StateWord(line.State)) + "] " + Fit(line.Text, false);
    }
    for (const std::string& line : outcome.Detail) {
        output += "\n" + Fit(line, false);
    }
    return output + "\n";
}

}  // namespace bootwell
