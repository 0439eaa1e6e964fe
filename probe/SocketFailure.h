#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// What every failing ClientSocket step throws: the step, named as the
// socket has always named it ("Create", "Connect", "Receive timeout",
// "SSL_connect", ...), and why it failed, so that a caller can tell a
// refused connection from a silent peer.
struct SocketFailure {
    enum class Kind {
        None,
        Refused,            // nothing listens at the address
        ConnectTimedOut,    // the connect got no answer within the time-out
        HandshakeTimedOut,  // connected, but the TLS handshake did not finish in time
        TlsFailed,          // the TLS library gave up; detail holds its reason
        SendTimedOut,
        ReceiveTimedOut,
        SystemError,  // detail holds the system's message
    };

    // A constant text.
    std::string_view Step;
    Kind Cause = Kind::None;
    std::string Detail;
};

}  // namespace bootwell
