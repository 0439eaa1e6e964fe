#include "probe/TlsSession.h"

#include "SocketApi.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <string_view>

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

std::optional<std::int64_t> UnixTime(const ASN1_TIME* time)
{
    std::tm broken{};
    if (ASN1_TIME_to_tm(time, &broken) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return static_cast<std::int64_t>(timegm(&broken));
}

std::string_view TextOf(const ASN1_STRING* text)
{
    return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
            static_cast<std::size_t>(std::max(ASN1_STRING_length(text), 0))};
}

struct GeneralNamesFree {
    void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};

// The DNS names of its subject alternative names; where it has none, the
// common name of its subject.
void AddNames(X509* certificate, PeerCertificate& shown)
{
    const std::unique_ptr<GENERAL_NAMES, GeneralNamesFree> names(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
        if (name->type == GEN_DNS) {
            shown.AddName(TextOf(name->d.dNSName));
        }
    }
    ERR_clear_error();
    if (!shown.Names.empty()) {
        return;
    }
    const X509_NAME* subject = X509_get_subject_name(certificate);
    const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at >= 0) {
        shown.AddName(TextOf(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at))));
    }
}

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

std::optional<PeerCertificate> TlsSession::PeerCertificateShown() const
{
    X509* certificate = SSL_get0_peer_certificate(state_->ssl);
    if (certificate == nullptr) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> from = UnixTime(X509_get0_notBefore(certificate));
    const std::optional<std::int64_t> until = UnixTime(X509_get0_notAfter(certificate));
    if (!from || !until) {
        return std::nullopt;
    }
    PeerCertificate shown;
    shown.ValidFrom = *from;
    shown.ValidUntil = *until;
    AddNames(certificate, shown);
    return shown;
}

}  // namespace bootwell
