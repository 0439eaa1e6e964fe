#include "app/check/CheckJson.h"

#include "app/check/CheckJudge.h"
#include "app/check/CheckOptions.h"
#include "app/report/DnsReport.h"
#include "app/report/MailProof.h"
#include "app/report/ProbeJson.h"

#include <nlohmann/json.hpp>

namespace bootwell {

namespace {

using Json = nlohmann::ordered_json;

constexpr int Indent = 2;
constexpr double MicrosecondsPerSecond = 1e6;

Json Seconds(const std::optional<std::chrono::microseconds>& duration)
{
    return duration ? Json(static_cast<double>(duration->count()) / MicrosecondsPerSecond) : Json(nullptr);
}

// A range's limit in seconds: whether it alerts at the limit too, the
// range as written ("warning") says.
Json Seconds(const std::optional<TimeRange>& range)
{
    return Seconds(range ? std::optional(range->Limit) : std::nullopt);
}

Json RangesText(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

void AddState(Json& json, CheckState state, const std::string& line)
{
    json["state"] = StateWord(state);
    json["line"] = line;
}

Json ServicesJson(const CheckOutcome& outcome)
{
    Json services = Json::array();
    for (const ServiceCheck& service : outcome.Services) {
        Json json = ServiceJson(service.Name, service.Host, service.Port, service.Result);
        json["seconds"] = Seconds(service.Result.Answered ? std::optional(service.Took) : std::nullopt);
        AddState(json, service.State, service.Line);
        services.push_back(std::move(json));
    }
    return services;
}

Json SignInsJson(const CheckOutcome& outcome)
{
    Json signIns = Json::array();
    for (const SignInCheck& signIn : outcome.SignIns) {
        Json json =
            signIn.Result
                ? SignInJson(signIn.Name, signIn.Host, signIn.Port, *signIn.Result)
                : Json{
                      {"service", signIn.Name}, {"host", signIn.Host}, {"port", signIn.Port}, {"outcome", "not-tried"}};
        AddState(json, signIn.State, signIn.Line);
        signIns.push_back(std::move(json));
    }
    return signIns;
}

Json CertificateJson(const std::optional<CertificateCheck>& certificate)
{
    if (!certificate) {
        return nullptr;
    }
    Json json = {{"host", certificate->Host}, {"port", certificate->Port}};
    json["expires"] = certificate->Expires ? Json(*certificate->Expires) : Json(nullptr);
    json["daysLeft"] = certificate->Expires ? Json(certificate->DaysLeft) : Json(nullptr);
    json["validFrom"] = certificate->ValidFrom ? Json(*certificate->ValidFrom) : Json(nullptr);
    json["names"] = certificate->Names;
    AddState(json, certificate->State, certificate->Line);
    return json;
}

Json LinesJson(const std::vector<CheckLine>& lines)
{
    Json json = Json::array();
    for (const CheckLine& line : lines) {
        json.push_back({{"state", StateWord(line.State)}, {"line", line.Text}});
    }
    return json;
}

template <typename Finding, typename Describe>
Json ProofJson(const std::optional<ProofCheck<Finding>>& proof, Describe describe)
{
    if (!proof) {
        return nullptr;
    }
    Json json = describe(proof->Found);
    json["state"] = StateWord(proof->State);
    json["lines"] = LinesJson(proof->Lines);
    return json;
}

Json DnsCheckJson(const std::optional<DnsCheckResult>& dns)
{
    if (!dns) {
        return nullptr;
    }
    Json json = DnsJson(dns->Findings);
    json["everyQuestionAnswered"] = dns->EveryQuestionAnswered;
    json["state"] = StateWord(dns->State);
    json["lines"] = LinesJson(dns->Lines);
    return json;
}

}  // namespace

std::string CheckJson(const CheckOutcome& outcome)
{
    Json json = {{"state", StateWord(outcome.State)},
                 {"exitCode", ExitCodeOf(outcome.State)},
                 {"summary", outcome.Summary},
                 {"argumentsRefused", outcome.ArgumentsRefused},
                 {"services", ServicesJson(outcome)},
                 {"signIn", SignInsJson(outcome)},
                 {"certificate", CertificateJson(outcome.Certificate)},
                 {"relay", ProofJson(outcome.Relay, RelayJson)},
                 {"roundTrip", ProofJson(outcome.RoundTrip, RoundTripJson)},
                 {"dns", DnsCheckJson(outcome.Dns)}};
    if (outcome.Gathered()) {
        // The parts it speaks of (--only), and those of them it could not
        // judge, why in their lines.
        json["parts"] = Json::array();
        for (const CheckPartName& part : CheckPartNames) {
            if (outcome.Covers(part.Part)) {
                json["parts"].push_back(part.Name);
            }
        }
        Json untold = Json::array();
        for (const UntoldPart& part : outcome.Untold) {
            untold.push_back(
                {{"part", PartName(part.Part)}, {"state", StateWord(part.Line.State)}, {"line", part.Line.Text}});
        }
        json["untold"] = std::move(untold);
        json["thresholds"] = {{"warningSeconds", Seconds(outcome.Thresholds.Warning)},
                              {"criticalSeconds", Seconds(outcome.Thresholds.Critical)},
                              {"certificateDays", outcome.Thresholds.CertificateDays},
                              {"certificateCriticalDays", outcome.Thresholds.CertificateCriticalDays},
                              {"deliveryWarningSeconds", Seconds(outcome.Thresholds.DeliveryWarning)},
                              {"deliveryCriticalSeconds", Seconds(outcome.Thresholds.DeliveryCritical)}};
        // As --warning and --critical would give them, ranges and all.
        const CheckThresholds& given = outcome.Thresholds;
        json["thresholds"]["warning"] =
            RangesText(CheckLimitsText(given.Warning, given.ServiceWarning, given.DeliveryWarning));
        json["thresholds"]["critical"] =
            RangesText(CheckLimitsText(given.Critical, given.ServiceCritical, given.DeliveryCritical));
        // A service's own, where given: {"smtp": 0.5}.
        for (const auto& [key, limits] : {std::pair{"serviceWarningSeconds", &outcome.Thresholds.ServiceWarning},
                                          {"serviceCriticalSeconds", &outcome.Thresholds.ServiceCritical}}) {
            Json own = Json::object();
            for (const ServerService& service : ServerServices) {
                if (const auto& limit = (*limits)[static_cast<std::size_t>(service.Id)]) {
                    own[std::string(service.Name)] = Seconds(limit);
                }
            }
            json["thresholds"][key] = std::move(own);
        }
    }
    // Texts are UTF-8, but what a file or the system gave may hold any
    // bytes: one that is no UTF-8 stays readable as U+FFFD instead of
    // failing the dump.
    return json.dump(Indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace bootwell
