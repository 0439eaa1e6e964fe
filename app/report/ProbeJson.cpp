#include "app/report/ProbeJson.h"

#include "app/report/Reasons.h"

#include <nlohmann/json.hpp>

namespace bootwell {

namespace {

using Json = nlohmann::ordered_json;

std::string_view ReasonName(ProbeFailure failure) { return RowOf(ProbeReasons(), failure).JsonName; }

std::string_view OutcomeName(SignInOutcome outcome) { return RowOf(SignInReasons(), outcome).JsonName; }

}  // namespace

Json ServiceJson(std::string_view name, std::string_view host, int port, const ProbeResult& result)
{
    Json json = {{"name", name}, {"host", host}, {"port", port}, {"answered", result.Answered}};
    if (result.Answered) {
        return json;
    }
    json["reason"] = ReasonName(result.Failure);
    if (!result.Detail.empty()) {
        json["detail"] = result.Detail;
    }
    if (result.HeldBy) {
        json["heldBy"] = {{"name", result.HeldBy->Name}, {"pid", result.HeldBy->Pid}};
    }
    return json;
}

Json SignInJson(std::string_view service, std::string_view host, int port, const SignInResult& result)
{
    Json json = {{"service", service}, {"host", host}, {"port", port}, {"outcome", OutcomeName(result.Outcome)}};
    if (result.Outcome == SignInOutcome::Refused && result.AnswerWithheld) {
        json["answerWithheld"] = true;
    } else if (result.Outcome == SignInOutcome::Refused) {
        json["answer"] = result.Answer;
    }
    if (result.Outcome == SignInOutcome::NoAnswer) {
        json["reason"] = ReasonName(result.Why.Failure);
        if (!result.Why.Detail.empty()) {
            json["detail"] = result.Why.Detail;
        }
    }
    return json;
}

}  // namespace bootwell
