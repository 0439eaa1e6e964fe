#pragma once

#include "probe/SocketFailure.h"

#include <netinet/in.h>

#include <cstddef>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace bootwell {

// A blocking IPv4 TCP client with optional TLS. Every failing step throws
// a constant text naming it ("Create", "Connect", "Receive timeout", ...)
// and keeps why it failed in LastFailure(); every wait is bounded by the
// time-out.
class ClientSocket {
public:
    static constexpr int DefaultTimeoutSeconds = 120;

    ClientSocket() = default;
    // Aborts whatever is still open, so no descriptor or TLS object leaks.
    virtual ~ClientSocket();

    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    void Create(int type, int timeoutSeconds, bool sslMode);
    void InitSsl(bool clientMode, const char* certificateFile, const char* keyFile);
    void Connect(const sockaddr_in& address);
    void Send(const char* data, std::size_t length);
    // Bytes received; 0 when the peer closed the connection.
    std::size_t Receive(char* buffer, std::size_t capacity);
    void Close();
    void Abort() noexcept;
    void ReleaseSsl() noexcept;

    // Why the step that threw last failed.
    const SocketFailure& LastFailure() const noexcept { return failure_; }

private:
    [[noreturn]] void Fail(const char* step, SocketFailure failure);

    int handle_ = -1;
    int timeoutSeconds_ = DefaultTimeoutSeconds;
    bool sslMode_ = false;
    SSL_CTX* sslContext_ = nullptr;
    SSL* ssl_ = nullptr;
    SocketFailure failure_;
};

}  // namespace bootwell
