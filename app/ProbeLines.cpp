/*
 * Prepares probe and sign-in results for display and turns them into report lines from the
 * language file's texts. FitToShow cuts details, answers and holder names to printable ASCII
 * within ShownDetailLimit. ReasonLine picks a text for each probe failure, and SignInLine picks
 * one for each sign-in outcome. SignInLine hands a sign-in with no answer to ReasonLine unless it
 * is one of two sign-in cases.
 */
#include "app/ProbeLines.h"

#include "app/DisplayTexts.h"
#include "app/StringTable.h"
#include "text/AsciiText.h"

#include <initializer_list>

namespace bootwell {

namespace {

// A NotOffered outcome for a service of this name gets its own text.
constexpr std::string_view Pop3Service = "pop3";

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
    // Why is a ProbeResult, so the same shortening applies to its detail and its holder's name.
    result.Why = FitToShow(std::move(result.Why));
    return result;
}

std::string ReasonLine(const DisplayTexts& texts, std::string_view label, std::string_view host, int portNumber,
                       const ProbeResult& result)
{
    const std::string port = std::to_string(portNumber);
    std::string holder;
    // holder starts with a space so it joins the reason text directly. It stays empty when no
    // process holds the port.
    if (result.HeldBy) {
        // Appended, not "literal" + text: GCC 12 warns of a false overlap there.
        holder = ' ';
        holder += texts.Format(TextId::PortHeldBy, {result.HeldBy->Name, std::to_string(result.HeldBy->Pid)});
    }
    switch (result.Failure) {
    case ProbeFailure::Refused:
        return texts.Format(TextId::WhyRefused, {label, host, port, holder});
    case ProbeFailure::ConnectTimedOut:
        return texts.Format(TextId::WhyConnectTimedOut, {label, host, port, holder});
    case ProbeFailure::GreetingTimedOut:
        return texts.Format(TextId::WhyGreetingTimedOut, {label, host, port, holder});
    case ProbeFailure::HandshakeTimedOut:
        return texts.Format(TextId::WhyHandshakeTimedOut, {label, host, port, holder});
    case ProbeFailure::GoodbyeTimedOut:
        return texts.Format(TextId::WhyGoodbyeTimedOut, {label, host, port, holder});
    case ProbeFailure::ForeignGreeting:
        // Only ForeignGreeting, HandshakeFailed and SocketError pass Detail. Unresolved and
        // InvalidPort take neither the detail nor the holder.
        return texts.Format(TextId::WhyForeignGreeting, {label, host, port, result.Detail, holder});
    case ProbeFailure::HandshakeFailed:
        return texts.Format(TextId::WhyHandshakeFailed, {label, host, port, result.Detail, holder});
    case ProbeFailure::Unresolved:
        return texts.Format(TextId::WhyUnresolved, {label, host, port});
    case ProbeFailure::InvalidPort:
        return texts.Format(TextId::WhyInvalidPort, {label, host, port});
    case ProbeFailure::None:
    case ProbeFailure::SocketError:
        break;
    }
    // None, SocketError and any value outside the enum end here with the socket-error text.
    return texts.Format(TextId::WhySocketError, {label, host, port, result.Detail, holder});
}

std::string SignInLine(const DisplayTexts& texts, std::string_view service, std::string_view label,
                       std::string_view host, int portNumber, const SignInResult& result)
{
    const std::string port = std::to_string(portNumber);
    const std::initializer_list<std::string_view> where = {label, host, port};
    switch (result.Outcome) {
    case SignInOutcome::Accepted:
        return texts.Format(TextId::SignInAccepted, where);
    case SignInOutcome::Refused:
        if (result.AnswerWithheld) {
            return texts.Format(TextId::SignInAnswerWithheld, where);
        }
        return texts.Format(TextId::SignInRefused, {label, host, port, result.Answer});
    case SignInOutcome::NotOffered:
        return texts.Format(service == Pop3Service ? TextId::SignInUnsendable : TextId::SignInNotOffered, where);
    case SignInOutcome::NotUnderstood:
        return texts.Format(TextId::SignInNotUnderstood, where);
    case SignInOutcome::NoAnswer:
        break;
    }
    // A sign-in that got no greeting reads as a silent server, and one ended with MailboxSignIn's
    // ClosedDetail reads as a closed connection. Any other failure is told as a probe failure.
    if (result.Why.Failure == ProbeFailure::GreetingTimedOut) {
        return texts.Format(TextId::SignInSilent, where);
    }
    if (result.Why.Failure == ProbeFailure::SocketError && result.Why.Detail == MailboxSignIn::ClosedDetail) {
        return texts.Format(TextId::SignInClosed, where);
    }
    return ReasonLine(texts, label, host, portNumber, result.Why);
}

}  // namespace bootwell
