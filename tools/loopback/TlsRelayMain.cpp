// bootwell-tls-relay CONTROL_PORT SERVER_PORT [--legacy] [--expires-in SECONDS] [--starts-in SECONDS]
// [--name NAME]...: the TLS end of a
// LoopbackServer in the Windows tests, which run under Wine, whose Schannel
// serves no TLS. It listens for TLS on a loopback port of its own and
// passes each connection's plain bytes, both ways, to the server at
// SERVER_PORT once the handshake has completed; a reset or close on one
// side is passed on to the other. It reports "port N" on the control
// connection, which it opens to 127.0.0.1:CONTROL_PORT, and ends when the
// tests close that connection. With --legacy it speaks only TLS 1.0; with
// --expires-in its certificate stops being valid that many seconds after it
// starts (before, when negative), with --starts-in it begins to be valid
// that many seconds after, and with --name it is for those names.
#include "tools/loopback/LoopbackConnection.h"
#include "tools/loopback/LoopbackServer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace bootwell;

constexpr int TickMilliseconds = 20;

SocketHandle ConnectToLoopback(uint16_t port)
{
    const SocketHandle handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (handle != NoSocket && ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        CloseSocket(handle);
        return NoSocket;
    }
    return handle;
}

// Moves bytes between the client (TLS) and the server (plain) until either
// side ends or the relay stops.
void Relay(LoopbackConnection& client, uint16_t serverPort)
{
    const SocketHandle server = ConnectToLoopback(serverPort);
    if (server == NoSocket) {
        return;
    }
    std::string toServer;
    bool clientDone = false;
    while (!client.Stopping()) {
        if (toServer.empty() && !clientDone) {
            if (const auto data = client.Receive(std::chrono::milliseconds(0))) {
                toServer = *data;
            } else if (client.PeerClosed()) {
                clientDone = true;
                ::shutdown(server, SHUT_WR);
            }
        }
        if (!toServer.empty()) {
            const long sent = ::send(server, toServer.data(), toServer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && !WouldBlock(errno)) {
                break;
            }
            toServer.erase(0, static_cast<std::size_t>(std::max(sent, 0L)));
        }
        char buffer[4096];
        const long received = ::recv(server, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received > 0) {
            if (!client.Send(std::string_view(buffer, static_cast<std::size_t>(received)))) {
                break;
            }
            continue;
        }
        if (received == 0) {
            break;  // the connection's end sends the close notice
        }
        if (!WouldBlock(errno)) {
            client.Reset();
            break;
        }
        pollfd entries[] = {{client.Handle(), static_cast<short>(toServer.empty() && !clientDone ? POLLIN : 0), 0},
                            {server, static_cast<short>(POLLIN | (toServer.empty() ? 0 : POLLOUT)), 0}};
        PollSockets(entries, 2, TickMilliseconds);
    }
    CloseSocket(server);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bootwell-tls-relay CONTROL_PORT SERVER_PORT [--legacy] [--expires-in SECONDS] "
                     "[--starts-in SECONDS] [--name NAME]...\n");
        return 2;
    }
    const auto controlPort = static_cast<uint16_t>(std::stoul(argv[1]));
    const auto serverPort = static_cast<uint16_t>(std::stoul(argv[2]));
    const SocketHandle control = ConnectToLoopback(controlPort);
    if (control == NoSocket) {
        return 1;
    }
    ServerOptions options = ServerOptions::UsingTls();
    options.Concurrent = true;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--legacy") == 0) {
            options.LegacyTlsOnly = true;
        } else if (std::strcmp(argv[i], "--expires-in") == 0 && i + 1 < argc) {
            options.CertificateExpiresIn = std::chrono::seconds(std::stol(argv[++i]));
        } else if (std::strcmp(argv[i], "--starts-in") == 0 && i + 1 < argc) {
            options.CertificateStartsIn = std::chrono::seconds(std::stol(argv[++i]));
        } else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            options.CertificateNames.emplace_back(argv[++i]);
        }
    }
    LoopbackServer relay([serverPort](LoopbackConnection& client) { Relay(client, serverPort); }, options);
    const bool listening = relay.Listening();
    const std::string report =
        listening ? "port " + std::to_string(relay.Port()) + "\n" : "error " + relay.Error() + "\n";
    ::send(control, report.data(), report.size(), MSG_NOSIGNAL);
    char ignored = 0;
    while (listening && ::recv(control, &ignored, 1, 0) > 0) {
    }
    relay.Stop();
    CloseSocket(control);
    return listening ? 0 : 1;
}
