#pragma once

#include "probe/PeerCertificate.h"
#include "probe/PortHolder.h"

#include <cstdint>
#include <optional>
#include <string>

namespace bootwell {

// Why a service did not answer as the probe requires.
enum class ProbeFailure {
    None,
    Refused,            // nothing listens there
    ConnectTimedOut,    // no answer to the connection attempt
    GreetingTimedOut,   // connected, but no greeting came
    HandshakeTimedOut,  // connected, but the SSL/TLS handshake did not finish
    GoodbyeTimedOut,    // greeted, but the goodbye could not be sent
    ForeignGreeting,    // greeted, but not as this mail server; detail: the greeting's first line
    HandshakeFailed,    // detail: the TLS library's reason
    Unresolved,         // the host name has no address
    InvalidPort,        // the configured port lies outside 1 to 65535: nothing was tried
    SocketError,        // detail: the system's message
    // Web mail asked for an HTTP answer (as monitoring asks it):
    NoHttpAnswer,  // connected, but no status line came before the time-out or the end
    NotHttp,       // answered, but not with HTTP; detail: the answer's first line
    Count,         // counts those above, for the tables that word them
};

// What one probe found out.
struct ProbeResult {
    bool Answered = false;
    ProbeFailure Failure = ProbeFailure::None;
    // As the peer, the TLS library or the system said it: not yet made fit
    // to show.
    std::string Detail;
    // The local process that listens on the probed port, when the service
    // failed and one could be seen.
    std::optional<PortHolder> HeldBy;
    // A service probed over SSL/TLS: the certificate it showed; nothing when
    // it showed none.
    std::optional<PeerCertificate> Certificate;

    static ProbeResult Success() { return {true, ProbeFailure::None, {}, std::nullopt, std::nullopt}; }
    static ProbeResult Failed(ProbeFailure failure, std::string detail = {})
    {
        return {false, failure, std::move(detail), std::nullopt, std::nullopt};
    }
};

}  // namespace bootwell
