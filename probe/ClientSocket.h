#pragma once

#include "probe/PeerCertificate.h"
#include "probe/SocketFailure.h"
#include "probe/SocketWait.h"

#include "SocketHandle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

struct sockaddr_in;

namespace bootwell {

class TlsContext;
class TlsSession;

// A blocking IPv4 TCP client with optional TLS (OpenSSL on Linux, Schannel
// on Windows). Every failing step throws a SocketFailure that names it
// ("Create", "Connect", "Receive timeout", ...) and says why it failed;
// every call is bounded by the time-out, and all of them together by the
// limit, when one is set.
class ClientSocket {
public:
    static constexpr int DefaultTimeoutSeconds = 120;

    ClientSocket();
    // Aborts whatever is still open, so no socket or TLS object leaks.
    virtual ~ClientSocket();

    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    void Create(int type, int timeoutSeconds, bool sslMode);
    void InitSsl(bool clientMode, const char* certificateFile, const char* keyFile);
    // No call ends later than this moment, however much of its own
    // time-out is left: a conversation limited so ends within one time-out
    // as a whole, however its peer trickles.
    void LimitTo(SocketClock::time_point limit);
    // The address the connection comes from, before Connect: as a client
    // on that address would reach the peer.
    void BindTo(const sockaddr_in& source);
    void Connect(const sockaddr_in& address);
    // TLS on the connection from here on, as STARTTLS and STLS begin it,
    // after InitSsl.
    void StartTls();
    // All of the data, or a failure.
    void Send(const char* data, std::size_t length);
    // Bytes received; 0 when the peer closed the connection.
    std::size_t Receive(char* buffer, std::size_t capacity);
    // Whether a Receive would find something at once: data, the peer's
    // close or an error. Looks without waiting.
    bool Readable() const;
    // Once connected over SSL/TLS: the peer's certificate
    // (TlsSession::PeerCertificateShown); nothing without TLS.
    std::optional<PeerCertificate> PeerCertificateShown() const;
    void Close();
    void Abort() noexcept;
    void ReleaseSsl() noexcept;

private:
    [[noreturn]] static void Fail(std::string_view step, SocketFailure failure);
    void Handshake(SocketClock::time_point deadline);
    // The end of a call starting now.
    SocketClock::time_point CallDeadline() const;

    SocketHandle handle_ = NoSocket;
    int timeoutSeconds_ = DefaultTimeoutSeconds;
    SocketClock::time_point limit_ = SocketClock::time_point::max();
    bool sslMode_ = false;
    std::unique_ptr<TlsContext> sslContext_;
    std::unique_ptr<TlsSession> ssl_;
};

}  // namespace bootwell
