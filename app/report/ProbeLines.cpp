#include "app/report/ProbeLines.h"

#include "app/report/Reasons.h"
#include "app/setup/ServerServices.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "text/AsciiText.h"

#include <initializer_list>

namespace bootwell {

namespace {

constexpr std::string_view Pop3Service = ReportedServiceOf(Service::Pop3).Name;

}  // namespace

ProbeResult FitToShow(ProbeResult result)
{
    result.Detail = PrintableAscii(result.Detail, ShownDetailLimit);
    if (result.HeldBy) {
        result.HeldBy->Name = PrintableAscii(result.HeldBy->Name, ShownDetailLimit);
    }
    return result;
}

SignInResult FitToShow(SignInResult result)
{
    result.Answer = PrintableAscii(result.Answer, ShownDetailLimit);
    result.Why = FitToShow(std::move(result.Why));
    return result;
}

std::string ReasonLine(const DisplayTexts& texts, std::string_view label, std::string_view host, int portNumber,
                       const ProbeResult& result)
{
    const std::string port = std::to_string(portNumber);
    std::string holder;
    if (result.HeldBy) {
        // Appended, not "literal" + text: GCC 12 warns of a false overlap there.
        holder = ' ';
        holder += texts.Format(TextId::PortHeldBy, {result.HeldBy->Name, std::to_string(result.HeldBy->Pid)});
    }
    return ReasonText(texts, RowOf(ProbeReasons(), result.Failure), {label, host, port},
                      {.Detail = result.Detail, .SystemMessage = {}, .Holder = holder});
}

std::string SignInLine(const DisplayTexts& texts, std::string_view service, std::string_view label,
                       std::string_view host, int portNumber, const SignInResult& result)
{
    const std::string port = std::to_string(portNumber);
    const std::initializer_list<std::string_view> where = {label, host, port};
    if (result.Outcome == SignInOutcome::Refused && result.AnswerWithheld) {
        return texts.Format(TextId::SignInAnswerWithheld, where);
    }
    // POP3 offers no mechanism: what it could not be offered is a password
    // that cannot be sent.
    if (result.Outcome == SignInOutcome::NotOffered && service == Pop3Service) {
        return texts.Format(TextId::SignInUnsendable, where);
    }
    if (result.Outcome != SignInOutcome::NoAnswer) {
        return ReasonText(texts, RowOf(SignInReasons(), result.Outcome), where,
                          {.Detail = result.Answer, .SystemMessage = {}, .Holder = {}});
    }
    if (result.Why.Failure == ProbeFailure::GreetingTimedOut) {
        return texts.Format(TextId::SignInSilent, where);
    }
    if (result.Why.Failure == ProbeFailure::SocketError && result.Why.Detail == MailboxSignIn::ClosedDetail) {
        return texts.Format(TextId::SignInClosed, where);
    }
    return ReasonLine(texts, label, host, portNumber, result.Why);
}

}  // namespace bootwell
