#pragma once

#include "probe/ProbeResult.h"
#include "probe/ServiceProbe.h"

#include <string>
#include <string_view>

namespace bootwell {

// How one sign-in with the new mailbox went.
enum class SignInOutcome {
    Accepted,
    Refused,  // Answer holds the server's answer, unless AnswerWithheld
    // Nothing was tried: SMTP offers neither AUTH PLAIN nor AUTH LOGIN
    // without TLS, or a password with a line break, which POP3's PASS
    // cannot carry.
    NotOffered,
    NoAnswer,  // Why holds the reason: the connection's, or no answer within the time-out
    // The server spoke out of turn (before the command its words would
    // answer was sent), or its reply did not end as the protocol has it:
    // no answer could be read as the answer to what was asked.
    NotUnderstood,
    Count,  // counts those above, for the tables that word them
};

struct SignInResult {
    SignInOutcome Outcome = SignInOutcome::NoAnswer;
    // The server's answer as it came (not yet fit to show); empty when it
    // was withheld.
    std::string Answer;
    // NoAnswer: the connection's failure; GreetingTimedOut when a reply had
    // not come when the time-out ran out, SocketError with "closed" in
    // Detail when the server hung up instead.
    ProbeResult Why;
    // The answer repeated the password, so it is not given at all: masking
    // each occurrence would give a short password away by where the mask
    // stands ("Auth********ntication" for "e").
    bool AnswerWithheld = false;
};

// Signs in once with a mailbox's login name and password, the way a mail
// client does: POP3 with USER and PASS, SMTP with EHLO and AUTH PLAIN or
// AUTH LOGIN, then QUIT. Each call ends within the time-out as a whole,
// and each reply is read as the reply to the command just sent. The
// password goes to the given endpoint only, and is never part of a result
// in any form.
class MailboxSignIn {
public:
    static constexpr std::string_view ClosedDetail = "closed";

    explicit MailboxSignIn(int timeoutSeconds = ServiceProbe::DefaultTimeoutSeconds,
                           ServiceProbe::Resolver resolver = ServiceProbe::SystemResolver());

    // Every sign-in ends by this moment too, however much of its time-out
    // is left.
    MailboxSignIn& LimitTo(SocketClock::time_point limit);

    SignInResult Pop3(std::string_view host, int port, std::string_view login, std::string_view password) const;
    // `helloName` is the host name that EHLO gives.
    SignInResult Smtp(std::string_view host, int port, std::string_view helloName, std::string_view login,
                      std::string_view password) const;

private:
    int timeoutSeconds_;
    ServiceProbe::Resolver resolver_;
    SocketClock::time_point limit_ = SocketClock::time_point::max();
};

}  // namespace bootwell
