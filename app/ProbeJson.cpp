/*
 * Turns a probe result and a sign-in result into JSON objects. Fixed keys come first; reason,
 * detail, heldBy or the server's answer follow only where the result calls for them. Enum values
 * map to fixed words: None, SocketError and any unnamed value share "socket-error", and NoAnswer
 * gives "no-answer".
 */
#include "app/ProbeJson.h"

#include <nlohmann/json.hpp>

namespace bootwell {

namespace {

using Json = nlohmann::ordered_json;

const char* ReasonName(ProbeFailure failure)
{
    switch (failure) {
    case ProbeFailure::Refused:
        return "refused";
    case ProbeFailure::ConnectTimedOut:
        return "connect-timeout";
    case ProbeFailure::GreetingTimedOut:
        return "greeting-timeout";
    case ProbeFailure::HandshakeTimedOut:
        return "handshake-timeout";
    case ProbeFailure::GoodbyeTimedOut:
        return "goodbye-timeout";
    case ProbeFailure::ForeignGreeting:
        return "foreign-greeting";
    case ProbeFailure::HandshakeFailed:
        return "handshake-failed";
    case ProbeFailure::Unresolved:
        return "unresolved";
    case ProbeFailure::InvalidPort:
        return "invalid-port";
    case ProbeFailure::None:
    case ProbeFailure::SocketError:
        break;
    }
    return "socket-error";
}

const char* OutcomeName(SignInOutcome outcome)
{
    switch (outcome) {
    case SignInOutcome::Accepted:
        return "accepted";
    case SignInOutcome::Refused:
        return "refused";
    case SignInOutcome::NotOffered:
        return "not-offered";
    case SignInOutcome::NotUnderstood:
        return "not-understood";
    case SignInOutcome::NoAnswer:
        // NoAnswer, like any value outside the enum, reaches the "no-answer" return after the
        // switch.
        break;
    }
    return "no-answer";
}

}  // namespace

Json ServiceJson(std::string_view name, std::string_view host, int port, const ProbeResult& result)
{
    Json json = {{"name", name}, {"host", host}, {"port", port}, {"answered", result.Answered}};
    // An answering service gives just name, host, port and answered.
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
    // A refusal carries either answerWithheld or the answer text, never both; other outcomes carry
    // neither.
    if (result.Outcome == SignInOutcome::Refused && result.AnswerWithheld) {
        json["answerWithheld"] = true;
    } else if (result.Outcome == SignInOutcome::Refused) {
        json["answer"] = result.Answer;
    }
    // Only a sign-in that got no answer has a probe failure behind it. It is given as reason and
    // detail, in the same words as for a service.
    if (result.Outcome == SignInOutcome::NoAnswer) {
        json["reason"] = ReasonName(result.Why.Failure);
        if (!result.Why.Detail.empty()) {
            json["detail"] = result.Why.Detail;
        }
    }
    return json;
}

}  // namespace bootwell
