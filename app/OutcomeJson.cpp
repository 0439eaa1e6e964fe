/*
 * Builds the JSON summary of a Setup run. It holds the form's domain and mailbox names, each with
 * an outcome word, the POP3 user, and whether SMTP authentication was required and written. It
 * also holds one object per probed service and the report with plain line ends. The helpers map
 * enum values to fixed words, and any value they do not name falls to "failed" or "socket-error".
 */
#include "app/OutcomeJson.h"

#include "app/SetupForm.h"
#include "app/SetupRun.h"

#include <nlohmann/json.hpp>

namespace bootwell {

namespace {

using Json = nlohmann::ordered_json;

// The dump indents two spaces per level.
constexpr int Indent = 2;

const char* OutcomeName(DomainOutcome outcome)
{
    switch (outcome) {
    case DomainOutcome::Added:
        return "added";
    case DomainOutcome::Existed:
        return "existed";
    case DomainOutcome::AddFailed:
        // AddFailed, like any value outside the enum, reaches the "failed" return after the
        // switch.
        break;
    }
    return "failed";
}

const char* OutcomeName(MailboxOutcome outcome)
{
    switch (outcome) {
    case MailboxOutcome::Added:
        return "added";
    case MailboxOutcome::Existed:
        return "existed";
    case MailboxOutcome::LimitReached:
        return "limit-reached";
    case MailboxOutcome::AddFailed:
        break;
    }
    return "failed";
}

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
    case ProbeFailure::None:
    // None shares the fallback word, so a service that did not answer still gets a reason.
    case ProbeFailure::SocketError:
        break;
    }
    return "socket-error";
}

Json ServiceJson(const ServiceOutcome& service)
{
    Json json = {{"name", service.name},
                 {"host", service.host},
                 {"port", service.port},
                 {"answered", service.result.answered}};
    // An answering service shows only name, host, port and answered. reason, detail and heldBy
    // appear only for a service that did not answer.
    if (service.result.answered) {
        return json;
    }
    json["reason"] = ReasonName(service.result.failure);
    if (!service.result.detail.empty()) {
        json["detail"] = service.result.detail;
    }
    if (service.result.heldBy) {
        json["heldBy"] = {{"name", service.result.heldBy->name}, {"pid", service.result.heldBy->pid}};
    }
    return json;
}

}  // namespace

std::string OutcomeJson(const SetupForm& form, const SetupOutcome& outcome)
{
    Json services = Json::array();
    for (const ServiceOutcome& service : outcome.Services) {
        services.push_back(ServiceJson(service));
    }
    // ordered_json keeps these keys in this order in the output.
    const Json json = {
        {"domain", {{"name", form.DomainName}, {"outcome", OutcomeName(outcome.Domain)}}},
        {"mailbox", {{"name", form.MailboxName}, {"outcome", OutcomeName(outcome.Mailbox)}}},
        {"pop3User", outcome.Pop3UserName},
        {"smtpAuthentication", {{"required", form.CloseOpenRelay != 0}, {"written", outcome.SmtpOptionWritten}}},
        {"services", services},
        {"report", PlainLineEnds(outcome.Report)},
    };
    // Names and texts are in the server's code page, not always UTF-8: a
    // byte that is not stays readable as U+FFFD instead of failing the dump.
    return json.dump(Indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace bootwell
