#pragma once

#include <string>

namespace bootwell {

// Why a ClientSocket step failed, kept beside the exception's step name so
// that a caller can tell a refused connection from a silent peer.
struct SocketFailure {
    enum class Kind {
        None,
        Refused,            // nothing listens at the address
        ConnectTimedOut,    // the connect got no answer within the time-out
        HandshakeTimedOut,  // connected, but the TLS handshake did not finish in time
        TlsFailed,          // the TLS library gave up; detail holds its reason
        SendTimedOut,
        ReceiveTimedOut,
        SystemError,        // detail holds the system's message
    };

    Kind kind = Kind::None;
    std::string detail;
};

}  // namespace bootwell
