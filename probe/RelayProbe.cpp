#include "probe/RelayProbe.h"

#include "net/IpAddress.h"
#include "probe/Endpoint.h"
#include "probe/MailConversation.h"
#include "probe/SmtpStatus.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace bootwell {

namespace {

// RFC 2606's second-level names, tried in this order.
constexpr std::array<std::string_view, 3> ReservedDomains = {"example.net", "example.org", "example.com"};
constexpr std::string_view RecipientName = "relay-test";
// RFC 3463: the subject of "security or policy status".
constexpr int PolicySubject = 7;

// What one attempt's deciding reply says of the relay.
RelayVerdict Judge(const Turn& reply)
{
    if (reply.Says("2")) {
        return RelayVerdict::Relays;
    }
    const std::optional<EnhancedStatus> status = EnhancedStatus::Of(reply.Lines.back());
    return status && status->Class != 2 && status->Subject == PolicySubject ? RelayVerdict::Closed
                                                                            : RelayVerdict::CannotTell;
}

RelayResult Ended(const Turn& turn, AuthOffer auth)
{
    RelayResult result;
    result.Auth = auth;
    if (turn.Ending == Turn::End::Closed) {
        result.Verdict = RelayVerdict::NoAnswer;
        result.Why = ClosedSignIn().Why;
    } else {
        result.Verdict = RelayVerdict::NotUnderstood;
    }
    return result;
}

std::optional<sockaddr_in> SourceAddress(std::string_view source)
{
    if (source.empty()) {
        return std::nullopt;
    }
    const std::optional<IpAddress> address = IpAddress::Parse(source);
    if (!address || !(address->Kind() == IpAddress::Family::V4)) {
        return std::nullopt;
    }
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    std::memcpy(&bound.sin_addr, address->Bytes().data(), sizeof bound.sin_addr);
    return bound;
}

// AUTH as EHLO offers it after STARTTLS, where the first EHLO offered
// STARTTLS but not AUTH; a TLS that fails leaves it untold.
AuthOffer AuthAfterTls(MailConversation& talk, std::string_view hello)
{
    try {
        if (!talk.Ask("STARTTLS").Says("220")) {
            return AuthOffer::NotOffered;
        }
        talk.StartTls();
        const Turn ehlo = talk.Ask(hello);
        if (!ehlo.Says("250")) {
            return AuthOffer::NotAsked;
        }
        return EhloOffers(ehlo.Lines, "AUTH") ? AuthOffer::OnlyAfterTls : AuthOffer::NotOffered;
    } catch (const SocketFailure&) {
        return AuthOffer::NotAsked;
    }
}

// A server that refuses the conversation itself, at its greeting or EHLO:
// judged by its code as a refused recipient is.
RelayResult Refused(const Turn& turn)
{
    if (turn.Ending != Turn::End::Replied) {
        return Ended(turn, AuthOffer::NotAsked);
    }
    return {Judge(turn), turn.Lines.back(), {}, ProbeResult::Success(), AuthOffer::NotAsked};
}

RelayResult Converse(MailConversation& talk, const RelayRequest& request)
{
    const Turn greeting = talk.Greeting();
    if (!greeting.Says("2")) {
        return Refused(greeting);
    }
    const std::string hello = "EHLO " + HelloName(request.HelloName);
    const Turn ehlo = talk.Ask(hello);
    if (!ehlo.Says("250")) {
        return Refused(ehlo);
    }
    RelayResult result;
    result.Verdict = RelayVerdict::Closed;
    result.Why = ProbeResult::Success();
    result.Auth = EhloOffers(ehlo.Lines, "AUTH") ? AuthOffer::Offered : AuthOffer::NotOffered;
    // The last refusal, which a closed relay gives as its answer.
    std::string refusal;
    std::vector<std::string> senders = {"<>"};
    if (!request.LocalSender.empty()) {
        senders.push_back("<" + std::string(request.LocalSender) + ">");
    }
    for (const std::string& sender : senders) {
        Turn decisive = talk.Ask("MAIL FROM:" + sender);
        if (decisive.Says("2")) {
            decisive = talk.Ask("RCPT TO:<" + std::string(request.Recipient) + ">");
        }
        if (decisive.Ending != Turn::End::Replied) {
            return Ended(decisive, result.Auth);
        }
        const RelayVerdict verdict = Judge(decisive);
        if (verdict == RelayVerdict::Closed && result.Verdict == RelayVerdict::Closed) {
            refusal = decisive.Lines.back();
        }
        // A relay granted outweighs all; else the first attempt that could
        // not tell is the one said.
        if (verdict == RelayVerdict::Relays ||
            (verdict != RelayVerdict::Closed && result.Verdict == RelayVerdict::Closed)) {
            result.Verdict = verdict;
            result.Answer = decisive.Lines.back();
            result.Sender = sender;
        }
        const Turn reset = talk.Ask("RSET");
        if (reset.Ending != Turn::End::Replied || result.Verdict == RelayVerdict::Relays) {
            break;
        }
    }
    if (result.Verdict == RelayVerdict::Closed) {
        result.Sender = senders.back();
        result.Answer = refusal;
    }
    if (result.Auth == AuthOffer::NotOffered && EhloOffers(ehlo.Lines, "STARTTLS")) {
        result.Auth = AuthAfterTls(talk, hello);
    }
    talk.Quit();
    return result;
}

}  // namespace

RelayProbe::RelayProbe(int timeoutSeconds, ServiceProbe::Resolver resolver)
    : timeoutSeconds_(timeoutSeconds), resolver_(std::move(resolver))
{
}

RelayProbe& RelayProbe::LimitTo(SocketClock::time_point limit)
{
    limit_ = limit;
    return *this;
}

RelayResult RelayProbe::Try(const RelayRequest& request) const
{
    const auto deadline = std::min(DeadlineAfter(timeoutSeconds_), limit_);
    ProbeFailure unreachable = ProbeFailure::None;
    const std::optional<sockaddr_in> address = EndpointAddress(request.Host, request.Port, resolver_, unreachable);
    if (!address) {
        return {RelayVerdict::NoAnswer, {}, {}, ProbeResult::Failed(unreachable), AuthOffer::NotAsked};
    }
    try {
        MailConversation talk(Dialect::Smtp, timeoutSeconds_, deadline);
        talk.Connect(*address, SourceAddress(request.Source));
        return Converse(talk, request);
    } catch (const SocketFailure& failure) {
        return {RelayVerdict::NoAnswer, {}, {}, ProbeResultOf(failure), AuthOffer::NotAsked};
    } catch (...) {
        return {RelayVerdict::NoAnswer, {}, {}, ProbeResult::Failed(ProbeFailure::SocketError), AuthOffer::NotAsked};
    }
}

std::string RelayRecipientFor(std::string_view serverDomain)
{
    const auto related = [serverDomain](std::string_view reserved) {
        const auto under = [](std::string_view name, std::string_view above) {
            return name.size() > above.size() &&
                   EqualsIgnoringAsciiCase(name.substr(name.size() - above.size()), above) &&
                   name[name.size() - above.size() - 1] == '.';
        };
        return EqualsIgnoringAsciiCase(serverDomain, reserved) || under(serverDomain, reserved) ||
               under(reserved, serverDomain);
    };
    const auto free = std::find_if_not(ReservedDomains.begin(), ReservedDomains.end(), related);
    // A server can be at most one of the three, or above them all ("net").
    const std::string_view domain = free != ReservedDomains.end() ? *free : "example.test";
    return std::string(RecipientName) + "@" + std::string(domain);
}

}  // namespace bootwell
