#pragma once

#include "probe/PeerCertificate.h"
#include "probe/SocketWait.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace bootwell {

// The TLS library behind ClientSocket: OpenSSL on Linux
// (TlsSessionOpenSsl.cpp), Schannel on Windows (TlsSessionSchannel.cpp).
// Both offer every protocol version the platform still allows and verify
// no peer: the probe only asks whether a service speaks SSL/TLS at all.

// The steps a TLS set-up can fail at, named as ClientSocket reports them.
namespace TlsStep {
inline constexpr const char* Context = "SSL_CTX_new";
inline constexpr const char* Certificate = "SSL_CTX_use_certificate_file";
inline constexpr const char* PrivateKey = "SSL_CTX_use_PrivateKey_file";
inline constexpr const char* KeyMismatch = "SSL_CTX_check_private_key";
inline constexpr const char* Session = "SSL_new";
inline constexpr const char* Handshake = "SSL_connect";
}  // namespace TlsStep

// A set-up step that failed, and why in the library's words.
struct TlsSetupFailure {
    const char* Step = nullptr;
    std::string Reason;
};

// How one TLS call on the non-blocking socket ended.
enum class TlsOutcome { Done, PeerClosed, TimedOut, Failed };

struct TlsResult {
    TlsOutcome Outcome;
    std::size_t Bytes = 0;  // written or read, when Done
    std::string Reason;     // why not, in the library's words or the system's
};

// What the connections are made with: OpenSSL's context, Schannel's
// credentials.
class TlsContext {
public:
    // Nothing, with the failed step in `failure`, when it cannot be made. The
    // files are PEM; both or neither.
    static std::unique_ptr<TlsContext> Make(bool clientMode, const char* certificateFile, const char* keyFile,
                                            TlsSetupFailure& failure);
    ~TlsContext();

    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

private:
    friend class TlsSession;
    struct State;
    explicit TlsContext(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

// One TLS connection over a connected socket, which it does not own. No
// close notice is sent when it goes away.
class TlsSession {
public:
    // Nothing, with the failed step in `failure`, when it cannot be made.
    static std::unique_ptr<TlsSession> Make(TlsContext& context, SocketHandle handle, TlsSetupFailure& failure);
    ~TlsSession();

    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // The client handshake; Done when it completed before the deadline.
    TlsResult Handshake(SocketClock::time_point deadline);
    // All of the data, or nothing useful: Done only when everything went.
    TlsResult Write(const char* data, std::size_t length, SocketClock::time_point deadline);
    // Whatever plain text the next record brings, at most capacity bytes.
    TlsResult Read(char* buffer, std::size_t capacity, SocketClock::time_point deadline);
    // Data already received that a wait on the socket would never announce.
    bool HasBuffered() const;
    // After the handshake: the certificate the peer showed, when it is valid
    // and for which names. Nothing when it showed none. It is read, never
    // judged: monitoring asks how long it has and whom it is for.
    std::optional<PeerCertificate> PeerCertificateShown() const;

private:
    struct State;
    explicit TlsSession(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace bootwell
