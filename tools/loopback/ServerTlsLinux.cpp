/*
 * Gives the Linux server TLS with OpenSSL directly on each accepted socket. Start builds one
 * SSL_CTX from a certificate and key, either the shared default or one made for the options, and
 * wraps it in an OpenSslServer. Accept then makes an OpenSslStream on the connection's socket and
 * hands it to the connection's StartTls, whose reads and writes go through the stream. OpenSSL's
 * error queue is cleared after failing calls so no error carries over to a later, unrelated call.
 */
#include "tools/loopback/ServerTls.h"

#include "tools/loopback/LoopbackConnection.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/SelfSignedCertificate.h"
#include "tools/loopback/TlsStream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace bootwell {

namespace {

// One certificate serves every server of a test program: making keys is slow.
const SelfSignedCertificate& SharedCertificate()
{
    // A function-local static is built once, on first use, even when threads race to it.
    static const SelfSignedCertificate certificate;
    return certificate;
}

class OpenSslStream final : public TlsStream {
public:
    OpenSslStream(SSL_CTX* context, SocketHandle handle) : ssl_(SSL_new(context))
    {
        if (ssl_ != nullptr && SSL_set_fd(ssl_, handle) != 1) {
            SSL_free(ssl_);
            ssl_ = nullptr;
        }
        // Clears any error the setup queued so a later call on this thread does not report it.
        ERR_clear_error();
    }
    ~OpenSslStream() override
    {
        SSL_free(ssl_);
        ERR_clear_error();
    }

    bool Made() const { return ssl_ != nullptr; }

    Result Accept() override { return Outcome(SSL_accept(ssl_)); }
    Result Read(char* buffer, std::size_t size) override { return Outcome(SSL_read(ssl_, buffer, Length(size))); }
    Result Write(const char* data, std::size_t size) override { return Outcome(SSL_write(ssl_, data, Length(size))); }
    // Decrypted bytes OpenSSL already holds, which polling the socket would not show.
    bool HasPending() const override { return SSL_has_pending(ssl_) == 1; }
    void Close() override
    {
        // close_notify is sent only after a finished handshake.
        if (SSL_is_init_finished(ssl_)) {
            SSL_shutdown(ssl_);
        }
        ERR_clear_error();
    }

private:
    // Sizes beyond INT_MAX are clamped, so one call moves at most INT_MAX bytes; the result says
    // how many.
    static int Length(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

    Result Outcome(int result)
    {
        // A positive result is a byte count, or success for SSL_accept.
        if (result > 0) {
            return {result, Want::Nothing};
        }
        const int Error = SSL_get_error(ssl_, result);
        ERR_clear_error();
        // Want::Read and Want::Write mean retry once the socket is readable or writable; every
        // other error is a failure.
        if (Error == SSL_ERROR_WANT_READ) {
            return {result, Want::Read};
        }
        return {result, Error == SSL_ERROR_WANT_WRITE ? Want::Write : Want::Failed};
    }

    SSL* ssl_;
};

class OpenSslServer final : public ServerTls {
public:
    OpenSslServer(SSL_CTX* context, uint16_t port) : context_(context), port_(port) {}
    ~OpenSslServer() override { SSL_CTX_free(context_); }

    uint16_t Port() const override { return port_; }

    bool Accept(LoopbackConnection& connection) override
    {
        // The stream is bound to the connection's socket and passed to StartTls only when SSL
        // could be made.
        auto Stream = std::make_unique<OpenSslStream>(context_, connection.Handle());
        return Stream->Made() && connection.StartTls(std::move(Stream));
    }

private:
    SSL_CTX* context_;
    uint16_t port_;
};

}  // namespace

std::unique_ptr<ServerTls> ServerTls::Start(const ServerOptions& options, uint16_t serverPort, std::string& error)
{
    // A certificate near its end, or past it, is this server's own; the
    // context holds its own references to it.
    std::optional<SelfSignedCertificate> own;
    // Any certificate option calls for an own certificate; its common name is the first name or
    // localhost, and all names become alternative names.
    if (options.CertificateExpiresIn || options.CertificateStartsIn || !options.CertificateNames.empty()) {
        const std::vector<std::string>& names = options.CertificateNames;
        own.emplace(SelfSignedCertificate::KeyType::Ec, names.empty() ? "localhost" : names.front(),
                    options.CertificateExpiresIn.value_or(SelfSignedCertificate::TenYears), options.CertificateStartsIn,
                    names);
    }
    const SelfSignedCertificate& certificate = own ? *own : SharedCertificate();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // On failure the context is freed and OpenSSL's error queue cleared before nullptr is
    // returned.
    if (context == nullptr || SSL_CTX_use_certificate(context, certificate.Certificate()) != 1 ||
        SSL_CTX_use_PrivateKey(context, certificate.PrivateKey()) != 1) {
        SSL_CTX_free(context);
        ERR_clear_error();
        error = "cannot set up TLS with the test certificate";
        return nullptr;
    }
    // No client here resumes a session. Tickets would lie unread at a client
    // that only sends, and closing over unread data resets the connection,
    // which drops what the client sent last.
    SSL_CTX_set_num_tickets(context, 0);
    if (options.LegacyTlsOnly) {
        // Level 0 and @SECLEVEL=0 allow ciphers and keys that higher levels refuse; min and max
        // are both TLS 1.0, so no other version is offered.
        SSL_CTX_set_security_level(context, 0);
        if (SSL_CTX_set_min_proto_version(context, TLS1_VERSION) != 1 ||
            SSL_CTX_set_max_proto_version(context, TLS1_VERSION) != 1 ||
            SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0") != 1) {
            SSL_CTX_free(context);
            ERR_clear_error();
            error = "cannot limit TLS to version 1.0";
            return nullptr;
        }
    }
    // TLS runs on the server's own sockets, so its port is the server's port unchanged.
    return std::make_unique<OpenSslServer>(context, serverPort);
}

}  // namespace bootwell
