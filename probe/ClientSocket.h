#pragma once

#include "probe/SocketFailure.h"

#include "SocketApi.h"

#include <cstddef>
#include <memory>

namespace bootwell {

class TlsContext;
class TlsSession;

// A blocking IPv4 TCP client with optional TLS (OpenSSL on Linux, Schannel
// on Windows). Every failing step throws a SocketFailure that names it
// ("Create", "Connect", "Receive timeout", ...) and says why it failed;
// every wait is bounded by the time-out.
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
    void Connect(const sockaddr_in& address);
    // All of the data, or a failure.
    void Send(const char* data, std::size_t length);
    // Bytes received; 0 when the peer closed the connection.
    std::size_t Receive(char* buffer, std::size_t capacity);
    void Close();
    void Abort() noexcept;
    void ReleaseSsl() noexcept;

private:
    [[noreturn]] static void Fail(std::string_view step, SocketFailure failure);

    SocketHandle handle_ = NoSocket;
    int timeoutSeconds_ = DefaultTimeoutSeconds;
    bool sslMode_ = false;
    std::unique_ptr<TlsContext> sslContext_;
    std::unique_ptr<TlsSession> ssl_;
};

}  // namespace bootwell
