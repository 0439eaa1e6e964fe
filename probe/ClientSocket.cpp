#include "probe/ClientSocket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>

namespace bootwell {

namespace {

constexpr const char* CreateFailed = "Create";
constexpr const char* ContextFailed = "SSL_CTX_new";
constexpr const char* CertificateFailed = "SSL_CTX_use_certificate_file";
constexpr const char* PrivateKeyFailed = "SSL_CTX_use_PrivateKey_file";
constexpr const char* KeyMismatch = "SSL_CTX_check_private_key";
constexpr const char* ConnectFailed = "Connect";
constexpr const char* SslObjectFailed = "SSL_new";
constexpr const char* HandshakeFailed = "SSL_connect";
constexpr const char* SendTimedOut = "Send timeout";
constexpr const char* SendFailed = "Send";
constexpr const char* ReceiveTimedOut = "Receive timeout";
constexpr const char* ReceiveFailed = "Receive";
constexpr const char* CloseFailed = "Close";

// The TLS library's reasons are its own English texts; this one joins them.
constexpr const char* PeerClosedReason = "the peer closed the connection";

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineAfter(int timeoutSeconds)
{
    return Clock::now() + std::chrono::seconds(std::max(timeoutSeconds, 0));
}

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

enum class Wait { Ready, TimedOut };

// A wait that fails for another reason than a signal counts as ready: the
// operation that follows then reports the failure itself.
Wait WaitFor(int handle, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{handle, events, 0};
        const int result = ::poll(&entry, 1, MillisecondsUntil(deadline));
        if (result > 0) {
            return Wait::Ready;
        }
        if (result == 0 && Clock::now() >= deadline) {
            return Wait::TimedOut;
        }
        if (result < 0 && errno != EINTR) {
            return Wait::Ready;
        }
    }
}

std::string SystemMessage(int error) { return std::system_category().message(error); }

SocketFailure SystemFailure(int error) { return {SocketFailure::Kind::SystemError, SystemMessage(error)}; }

// 0 once connected, else the error; ETIMEDOUT when the deadline passed.
int ConnectWithin(int handle, const sockaddr_in& address, Clock::time_point deadline)
{
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return 0;
    }
    // The socket is non-blocking, so the connect goes on in the background.
    if (errno != EINPROGRESS && errno != EINTR) {
        return errno;
    }
    if (WaitFor(handle, POLLOUT, deadline) == Wait::TimedOut) {
        return ETIMEDOUT;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

SocketFailure ConnectFailure(int error)
{
    if (error == ECONNREFUSED) {
        return {SocketFailure::Kind::Refused, {}};
    }
    if (error == ETIMEDOUT) {
        return {SocketFailure::Kind::ConnectTimedOut, {}};
    }
    return SystemFailure(error);
}

// The TLS library writes to the socket with plain write(), so a peer that has
// gone away would raise SIGPIPE and end the process. Blocking it in this
// thread and consuming the one we caused keeps the rest of the program's
// signal handling as it was.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
        wasPending_ = IsPending();
    }

    ~SigpipeGuard()
    {
        if (!wasPending_ && IsPending()) {
            const timespec noWait{};
            sigtimedwait(&pipe_, nullptr, &noWait);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    static bool IsPending()
    {
        sigset_t pending;
        sigemptyset(&pending);
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    sigset_t pipe_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

enum class TlsOutcome { Done, PeerClosed, TimedOut, Failed };

struct TlsResult {
    TlsOutcome outcome;
    int value;
    // Why it failed, in the library's words or the system's.
    std::string reason;
};

// The reason of the error the library reported last, before its queue is
// cleared.
std::string TlsErrorReason()
{
    const char* reason = ERR_reason_error_string(ERR_peek_last_error());
    ERR_clear_error();
    return reason != nullptr ? reason : "unknown error";
}

std::string TlsFailureReason(int error, int systemError)
{
    if (error == SSL_ERROR_SYSCALL) {
        ERR_clear_error();
        return systemError != 0 ? SystemMessage(systemError) : PeerClosedReason;
    }
    return TlsErrorReason();
}

// Repeats one TLS call on the non-blocking socket, waiting whenever the
// library needs the socket readable or writable, until it completes, fails
// or the deadline passes.
template <typename Call>
TlsResult RunTls(SSL* ssl, int handle, Clock::time_point deadline, Call call)
{
    const SigpipeGuard guard;
    for (;;) {
        ERR_clear_error();
        errno = 0;
        const int result = call();
        const int systemError = errno;
        if (result > 0) {
            return {TlsOutcome::Done, result, {}};
        }
        const int error = SSL_get_error(ssl, result);
        short events = 0;
        if (error == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            events = POLLOUT;
        } else if (error == SSL_ERROR_ZERO_RETURN) {
            ERR_clear_error();
            return {TlsOutcome::PeerClosed, result, PeerClosedReason};
        } else {
            return {TlsOutcome::Failed, result, TlsFailureReason(error, systemError)};
        }
        ERR_clear_error();
        if (WaitFor(handle, events, deadline) == Wait::TimedOut) {
            return {TlsOutcome::TimedOut, 0, {}};
        }
    }
}

int TlsLength(std::size_t length) { return static_cast<int>(std::min<std::size_t>(length, INT_MAX)); }

bool IsRetry(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

ClientSocket::~ClientSocket() { Abort(); }

void ClientSocket::Fail(const char* step, SocketFailure failure)
{
    failure_ = std::move(failure);
    throw step;
}

void ClientSocket::Create(int type, int timeoutSeconds, bool sslMode)
{
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
    SSL_free(ssl_);
    ssl_ = nullptr;
    timeoutSeconds_ = timeoutSeconds;
    sslMode_ = sslMode;
    // Non-blocking, so that every wait, the connect and the handshake
    // included, ends at the time-out.
    handle_ = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle_ < 0) {
        Fail(CreateFailed, SystemFailure(errno));
    }
}

namespace {

// Older builds of the server speak only TLS 1.0 with ciphers that today's
// defaults refuse. Nothing is protected by this connection (no data is
// exchanged, no peer is trusted), so the client offers everything the
// library can still speak: every protocol version, every cipher, security
// level 0.
void AcceptAnyProtocol(SSL_CTX* context)
{
    SSL_CTX_set_security_level(context, 0);
    SSL_CTX_set_min_proto_version(context, 0);
    SSL_CTX_set_max_proto_version(context, 0);
    if (SSL_CTX_set_cipher_list(context, "ALL:@SECLEVEL=0") != 1) {
        ERR_clear_error();
    }
}

}  // namespace

void ClientSocket::InitSsl(bool clientMode, const char* certificateFile, const char* keyFile)
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    SSL_CTX* context = SSL_CTX_new(clientMode ? TLS_client_method() : TLS_server_method());
    if (context == nullptr) {
        Fail(ContextFailed, {SocketFailure::Kind::TlsFailed, TlsErrorReason()});
    }
    SSL_CTX_free(sslContext_);
    sslContext_ = context;
    // The probe only asks whether the service speaks TLS; the server's
    // certificate is typically self-signed, so it is accepted as it is.
    SSL_CTX_set_verify(sslContext_, SSL_VERIFY_NONE, nullptr);
    if (clientMode) {
        AcceptAnyProtocol(sslContext_);
    }

    if (certificateFile != nullptr && keyFile != nullptr) {
        if (SSL_CTX_use_certificate_file(sslContext_, certificateFile, SSL_FILETYPE_PEM) <= 0) {
            Fail(CertificateFailed, {SocketFailure::Kind::TlsFailed, TlsErrorReason()});
        }
        if (SSL_CTX_use_PrivateKey_file(sslContext_, keyFile, SSL_FILETYPE_PEM) <= 0) {
            Fail(PrivateKeyFailed, {SocketFailure::Kind::TlsFailed, TlsErrorReason()});
        }
        if (SSL_CTX_check_private_key(sslContext_) != 1) {
            Fail(KeyMismatch, {SocketFailure::Kind::TlsFailed, TlsErrorReason()});
        }
    }
    sslMode_ = true;
}

void ClientSocket::Connect(const sockaddr_in& address)
{
    const auto deadline = DeadlineAfter(timeoutSeconds_);
    if (const int error = ConnectWithin(handle_, address, deadline); error != 0) {
        Fail(ConnectFailed, ConnectFailure(error));
    }
    if (!sslMode_) {
        return;
    }
    SSL_free(ssl_);
    ssl_ = SSL_new(sslContext_);
    if (ssl_ == nullptr) {
        Fail(SslObjectFailed, {SocketFailure::Kind::TlsFailed, TlsErrorReason()});
    }
    if (SSL_set_fd(ssl_, handle_) != 1) {
        Fail(HandshakeFailed, {SocketFailure::Kind::TlsFailed, TlsErrorReason()});
    }
    // An orderly refusal (0) leaves no usable connection either.
    SSL* ssl = ssl_;
    const TlsResult handshake = RunTls(ssl, handle_, deadline, [ssl] { return SSL_connect(ssl); });
    if (handshake.outcome == TlsOutcome::TimedOut) {
        Fail(HandshakeFailed, {SocketFailure::Kind::HandshakeTimedOut, {}});
    }
    if (handshake.outcome != TlsOutcome::Done) {
        Fail(HandshakeFailed, {SocketFailure::Kind::TlsFailed, handshake.reason});
    }
}

void ClientSocket::Send(const char* data, std::size_t length)
{
    if (handle_ < 0) {
        Fail(SendFailed, SystemFailure(ENOTCONN));
    }
    const auto deadline = DeadlineAfter(timeoutSeconds_);
    if (WaitFor(handle_, POLLOUT, deadline) == Wait::TimedOut) {
        Fail(SendTimedOut, {SocketFailure::Kind::SendTimedOut, {}});
    }
    if (sslMode_ && ssl_ != nullptr) {
        if (length == 0) {
            return;
        }
        SSL* ssl = ssl_;
        const auto result = RunTls(ssl, handle_, deadline, [ssl, data, length] {
            return SSL_write(ssl, data, TlsLength(length));
        });
        if (result.outcome == TlsOutcome::TimedOut) {
            Fail(SendTimedOut, {SocketFailure::Kind::SendTimedOut, {}});
        }
        // Nothing written because the connection closed is no success.
        if (result.outcome != TlsOutcome::Done) {
            Fail(SendFailed, {SocketFailure::Kind::TlsFailed, result.reason});
        }
        return;
    }
    for (;;) {
        if (::send(handle_, data, length, MSG_NOSIGNAL) >= 0) {
            return;
        }
        if (!IsRetry(errno)) {
            Fail(SendFailed, SystemFailure(errno));
        }
        if (errno != EINTR && WaitFor(handle_, POLLOUT, deadline) == Wait::TimedOut) {
            Fail(SendTimedOut, {SocketFailure::Kind::SendTimedOut, {}});
        }
    }
}

std::size_t ClientSocket::Receive(char* buffer, std::size_t capacity)
{
    if (handle_ < 0) {
        Fail(ReceiveFailed, SystemFailure(ENOTCONN));
    }
    const auto deadline = DeadlineAfter(timeoutSeconds_);
    const bool tls = sslMode_ && ssl_ != nullptr;
    // Data the TLS layer already holds would never make the socket readable.
    const bool buffered = tls && SSL_has_pending(ssl_) == 1;
    if (!buffered && WaitFor(handle_, POLLIN, deadline) == Wait::TimedOut) {
        Fail(ReceiveTimedOut, {SocketFailure::Kind::ReceiveTimedOut, {}});
    }
    if (tls) {
        SSL* ssl = ssl_;
        const auto result = RunTls(ssl, handle_, deadline, [ssl, buffer, capacity] {
            return SSL_read(ssl, buffer, TlsLength(capacity));
        });
        switch (result.outcome) {
        case TlsOutcome::Done:
            return static_cast<std::size_t>(result.value);
        case TlsOutcome::PeerClosed:
            return 0;
        case TlsOutcome::TimedOut:
            Fail(ReceiveTimedOut, {SocketFailure::Kind::ReceiveTimedOut, {}});
        case TlsOutcome::Failed:
            break;
        }
        Fail(ReceiveFailed, {SocketFailure::Kind::TlsFailed, result.reason});
    }
    for (;;) {
        const ssize_t received = ::recv(handle_, buffer, capacity, 0);
        if (received >= 0) {
            return static_cast<std::size_t>(received);
        }
        if (!IsRetry(errno)) {
            Fail(ReceiveFailed, SystemFailure(errno));
        }
        if (errno != EINTR && WaitFor(handle_, POLLIN, deadline) == Wait::TimedOut) {
            Fail(ReceiveTimedOut, {SocketFailure::Kind::ReceiveTimedOut, {}});
        }
    }
}

void ClientSocket::Close()
{
    if (handle_ < 0) {
        return;
    }
    const int result = ::close(handle_);
    const int error = errno;
    // close() releases the descriptor even when it reports an error; closing
    // it again later could close another file that got the same number.
    handle_ = -1;
    ReleaseSsl();
    if (result != 0) {
        Fail(CloseFailed, SystemFailure(error));
    }
}

void ClientSocket::Abort() noexcept
{
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
    ReleaseSsl();
}

void ClientSocket::ReleaseSsl() noexcept
{
    SSL_free(ssl_);
    ssl_ = nullptr;
    SSL_CTX_free(sslContext_);
    sslContext_ = nullptr;
}

}  // namespace bootwell
