#include "probe/TlsSession.h"

#include "SocketApi.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

namespace bootwell {

namespace {

// The TLS library's reasons are its own English texts; this one joins them.
constexpr const char* PeerClosedReason = "the peer closed the connection";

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
        return systemError != 0 ? SocketErrorText(systemError) : PeerClosedReason;
    }
    return TlsErrorReason();
}

// Repeats one TLS call on the non-blocking socket, waiting whenever the
// library needs the socket readable or writable, until it completes, fails
// or the deadline passes.
template <typename Call>
TlsResult RunTls(SSL* ssl, SocketHandle handle, SocketClock::time_point deadline, Call call)
{
    const SigpipeGuard guard;
    for (;;) {
        ERR_clear_error();
        errno = 0;
        const int result = call();
        const int systemError = errno;
        if (result > 0) {
            return {TlsOutcome::Done, static_cast<std::size_t>(result), {}};
        }
        const int error = SSL_get_error(ssl, result);
        if (error == SSL_ERROR_ZERO_RETURN) {
            ERR_clear_error();
            return {TlsOutcome::PeerClosed, 0, PeerClosedReason};
        }
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            return {TlsOutcome::Failed, 0, TlsFailureReason(error, systemError)};
        }
        ERR_clear_error();
        if (WaitFor(handle, error == SSL_ERROR_WANT_WRITE, deadline) == Wait::TimedOut) {
            return {TlsOutcome::TimedOut, 0, {}};
        }
    }
}

int TlsLength(std::size_t length) { return static_cast<int>(std::min<std::size_t>(length, INT_MAX)); }

}  // namespace

struct TlsContext::State {
    SSL_CTX* context = nullptr;
    ~State() { SSL_CTX_free(context); }
};

TlsContext::TlsContext(std::unique_ptr<State> state) : state_(std::move(state)) {}

TlsContext::~TlsContext() = default;

std::unique_ptr<TlsContext> TlsContext::Make(bool clientMode, const char* certificateFile, const char* keyFile,
                                             TlsSetupFailure& failure)
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    auto state = std::make_unique<State>();
    state->context = SSL_CTX_new(clientMode ? TLS_client_method() : TLS_server_method());
    SSL_CTX* context = state->context;
    if (context == nullptr) {
        failure = {TlsStep::Context, TlsErrorReason()};
        return nullptr;
    }
    // The probe only asks whether the service speaks TLS; the server's
    // certificate is typically self-signed, so it is accepted as it is.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    if (clientMode) {
        AcceptAnyProtocol(context);
    }

    if (certificateFile != nullptr && keyFile != nullptr) {
        if (SSL_CTX_use_certificate_file(context, certificateFile, SSL_FILETYPE_PEM) <= 0) {
            failure = {TlsStep::Certificate, TlsErrorReason()};
            return nullptr;
        }
        if (SSL_CTX_use_PrivateKey_file(context, keyFile, SSL_FILETYPE_PEM) <= 0) {
            failure = {TlsStep::PrivateKey, TlsErrorReason()};
            return nullptr;
        }
        if (SSL_CTX_check_private_key(context) != 1) {
            failure = {TlsStep::KeyMismatch, TlsErrorReason()};
            return nullptr;
        }
    }
    return std::unique_ptr<TlsContext>(new TlsContext(std::move(state)));
}

struct TlsSession::State {
    SSL* ssl = nullptr;
    SocketHandle handle = NoSocket;
    ~State() { SSL_free(ssl); }
};

TlsSession::TlsSession(std::unique_ptr<State> state) : state_(std::move(state)) {}

TlsSession::~TlsSession() = default;

std::unique_ptr<TlsSession> TlsSession::Make(TlsContext& context, SocketHandle handle, TlsSetupFailure& failure)
{
    auto state = std::make_unique<State>();
    state->handle = handle;
    state->ssl = SSL_new(context.state_->context);
    if (state->ssl == nullptr) {
        failure = {TlsStep::Session, TlsErrorReason()};
        return nullptr;
    }
    if (SSL_set_fd(state->ssl, handle) != 1) {
        failure = {TlsStep::Handshake, TlsErrorReason()};
        return nullptr;
    }
    return std::unique_ptr<TlsSession>(new TlsSession(std::move(state)));
}

TlsResult TlsSession::Handshake(SocketClock::time_point deadline)
{
    SSL* ssl = state_->ssl;
    return RunTls(ssl, state_->handle, deadline, [ssl] { return SSL_connect(ssl); });
}

TlsResult TlsSession::Write(const char* data, std::size_t length, SocketClock::time_point deadline)
{
    SSL* ssl = state_->ssl;
    return RunTls(ssl, state_->handle, deadline,
                  [ssl, data, length] { return SSL_write(ssl, data, TlsLength(length)); });
}

TlsResult TlsSession::Read(char* buffer, std::size_t capacity, SocketClock::time_point deadline)
{
    SSL* ssl = state_->ssl;
    return RunTls(ssl, state_->handle, deadline,
                  [ssl, buffer, capacity] { return SSL_read(ssl, buffer, TlsLength(capacity)); });
}

bool TlsSession::HasBuffered() const { return SSL_has_pending(state_->ssl) == 1; }

std::optional<std::int64_t> TlsSession::PeerCertificateExpiry() const
{
    const X509* certificate = SSL_get0_peer_certificate(state_->ssl);
    if (certificate == nullptr) {
        return std::nullopt;
    }
    std::tm notAfter{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &notAfter) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return static_cast<std::int64_t>(timegm(&notAfter));
}

}  // namespace bootwell
