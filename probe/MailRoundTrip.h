#pragma once

#include "net/Service.h"
#include "probe/ProbeResult.h"
#include "probe/ServiceProbe.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace bootwell {

// How a round trip of one message to the mailbox and back ended.
enum class RoundTripOutcome {
    Delivered,      // found, and deleted; Took says how long after its sending
    SendRefused,    // Stage names the SMTP step; Answer holds the reply
    NotArrived,     // accepted, but not in the mailbox by the deadline
    NotDeleted,     // found, but DELE or QUIT was refused; Answer holds the reply
    MaildropBusy,   // POP3 said another client holds the maildrop: cannot tell
    SignInRefused,  // POP3 refused the mailbox's sign-in; Answer holds the reply
    NoAnswer,       // Why holds the reason
    NotUnderstood,  // a reply that did not end as the protocol has it, or came out of turn
    Count,          // counts those above, for the tables that word them
};

// The SMTP step that refused the message.
enum class SendStage { Greeting, Hello, SignIn, Mail, Recipient, Data, Message, Count };

struct RoundTripRequest {
    std::string_view SmtpHost;
    int SmtpPort = 0;
    std::string_view Pop3Host;
    int Pop3Port = 0;
    std::string_view HelloName;
    // The POP3 and SMTP login, its password, and the mailbox's address.
    std::string_view Login;
    std::string_view Password;
    std::string_view Address;
    // The Date header's moment, in seconds since 1970.
    std::int64_t Now = 0;
};

struct RoundTripResult {
    RoundTripOutcome Outcome = RoundTripOutcome::NoAnswer;
    SendStage Stage = SendStage::Greeting;
    // The server's reply as it came (not yet fit to show); empty where it
    // repeated the password.
    std::string Answer;
    ProbeResult Why;
    // The service that ended it: SMTP while sending, POP3 after.
    Service At = Service::Smtp;
    // The server refused a sender from outside, so the message went signed
    // in with the mailbox, from its own address.
    bool SentSignedIn = false;
    // From the message's acceptance to its finding.
    std::chrono::microseconds Took{0};
    // Test messages of earlier round trips found and deleted on the way.
    int EarlierRemoved = 0;
};

// Sends one short message to the mailbox as a sender outside would (the
// null sender, not signed in; where that is refused, signed in with the
// mailbox, from its own address), with a token of its own in the subject
// and the Message-ID and "Auto-Submitted: auto-generated"; then looks for
// it over POP3, a new session each time, since a maildrop is fixed at
// sign-in, and deletes it. Test messages of earlier round trips (the
// token's prefix in the Message-ID, and the Auto-Submitted header) are
// deleted first and on the way, and counted. Ends by the limit.
class MailRoundTrip {
public:
    // At most one POP3 session in this time, so that no protection
    // against guessed passwords takes the polls for an attack.
    static constexpr std::chrono::milliseconds DefaultPollInterval{2000};
    static constexpr std::string_view TokenPrefix = "bootwell-round-trip-";

    explicit MailRoundTrip(int timeoutSeconds = ServiceProbe::DefaultTimeoutSeconds,
                           ServiceProbe::Resolver resolver = ServiceProbe::SystemResolver());
    // Ends by this moment too, and by every one given before.
    MailRoundTrip& LimitTo(SocketClock::time_point limit);
    MailRoundTrip& PollEvery(std::chrono::milliseconds interval);

    RoundTripResult Run(const RoundTripRequest& request) const;

private:
    int timeoutSeconds_;
    ServiceProbe::Resolver resolver_;
    SocketClock::time_point limit_ = SocketClock::time_point::max();
    std::chrono::milliseconds pollInterval_ = DefaultPollInterval;
};

}  // namespace bootwell
