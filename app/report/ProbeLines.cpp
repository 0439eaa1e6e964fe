#include "app/report/ProbeLines.h"

#include "app/report/Reasons.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"

#include <initializer_list>

namespace bootwell {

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

std::string SignInLine(const DisplayTexts& texts, const SignInFinding& signIn)
{
    const SignInResult& result = *signIn.Result;
    const std::string port = std::to_string(signIn.Port);
    const std::initializer_list<std::string_view> where = {signIn.Label, signIn.Host, port};
    if (result.Outcome == SignInOutcome::Refused && result.AnswerWithheld) {
        return texts.Format(TextId::SignInAnswerWithheld, where);
    }
    // POP3 offers no mechanism: what it could not be offered is a password
    // that cannot be sent.
    if (result.Outcome == SignInOutcome::NotOffered && signIn.Id == Service::Pop3) {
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
    return ReasonLine(texts, signIn.Label, signIn.Host, signIn.Port, result.Why);
}

}  // namespace bootwell
