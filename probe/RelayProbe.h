#pragma once

#include "probe/ProbeResult.h"
#include "probe/ServiceProbe.h"

#include <string>
#include <string_view>

namespace bootwell {

// What a client that did not sign in gets when it asks the SMTP service to
// carry mail to a domain that is not the server's.
enum class RelayVerdict {
    // Every attempt was refused for want of a right (an enhanced code
    // 5.7.x or 4.7.x).
    Closed,
    // A recipient outside the server's domains was taken (2xx).
    Relays,
    // Refused for another reason (about the recipient, or with no enhanced
    // code): nothing can be said of the relay.
    CannotTell,
    NoAnswer,       // Why holds the reason
    NotUnderstood,  // the server spoke out of turn, or its reply did not end as SMTP has it
    Count,          // counts those above, for the tables that word them
};

// Whether EHLO offers AUTH.
enum class AuthOffer {
    Offered,
    OnlyAfterTls,  // not before STARTTLS, but in the EHLO answer after it
    NotOffered,
    NotAsked,  // the conversation ended before it could be seen
    Count,     // counts those above, for the tables that word them
};

struct RelayRequest {
    std::string_view Host;
    int Port = 0;
    // The address the connection comes from; "" for the one the system
    // picks (loopback, for a service on loopback).
    std::string_view Source;
    std::string_view HelloName;
    // A sender of the server's own domain for the second attempt
    // ("postmaster@example.com"); "" for the null sender's attempt alone.
    std::string_view LocalSender;
    // In a reserved domain that is not the server's (RelayRecipientFor).
    std::string_view Recipient;
};

struct RelayResult {
    RelayVerdict Verdict = RelayVerdict::NoAnswer;
    // The reply that decided, as it came (not yet fit to show): the one
    // that took the recipient, that left it untold, or the last refusal.
    std::string Answer;
    // The sender of the attempt that decided, as MAIL FROM gave it: "<>"
    // or "<postmaster@example.com>".
    std::string Sender;
    ProbeResult Why;
    AuthOffer Auth = AuthOffer::NotAsked;
};

// Asks as a stranger's client would: EHLO, then for the null sender and
// then a sender of the server's domain MAIL FROM, RCPT TO the recipient
// and RSET; then, where EHLO offered STARTTLS but not AUTH, STARTTLS and
// EHLO again to see AUTH offered after it; then QUIT. DATA is never said,
// so nothing is ever sent. Ends within the time-out as a whole.
class RelayProbe {
public:
    explicit RelayProbe(int timeoutSeconds = ServiceProbe::DefaultTimeoutSeconds,
                        ServiceProbe::Resolver resolver = ServiceProbe::SystemResolver());
    RelayProbe& LimitTo(SocketClock::time_point limit);

    RelayResult Try(const RelayRequest& request) const;

private:
    int timeoutSeconds_;
    ServiceProbe::Resolver resolver_;
    SocketClock::time_point limit_ = SocketClock::time_point::max();
};

// An address in a domain reserved for examples (RFC 2606) that is neither
// `serverDomain` nor above or below it.
std::string RelayRecipientFor(std::string_view serverDomain);

}  // namespace bootwell
