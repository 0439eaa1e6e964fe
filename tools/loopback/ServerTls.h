#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bootwell {

class LoopbackConnection;
struct ServerOptions;

// How a LoopbackServer speaks TLS. On Linux each connection does it with
// OpenSSL (ServerTlsLinux.cpp). Windows offers the tests no TLS server
// (Wine's Schannel speaks only as a client), so there a relay on the Linux
// side, bootwell-tls-relay, ends TLS and passes the plain bytes on to the
// server (ServerTlsWin32.cpp).
class ServerTls {
public:
    // Ready to serve the server listening on serverPort; nullptr, with the
    // reason in error, when TLS cannot be had.
    static std::unique_ptr<ServerTls> Start(const ServerOptions& options, uint16_t serverPort, std::string& error);

    virtual ~ServerTls() = default;

    // The port that TLS clients connect to.
    virtual uint16_t Port() const = 0;
    // Makes a new connection speak TLS; false when no handshake completed.
    virtual bool Accept(LoopbackConnection& connection) = 0;
};

}  // namespace bootwell
