#include "tools/loopback/ServerTls.h"

#include "tools/loopback/LoopbackConnection.h"
#include "tools/loopback/LoopbackPlatform.h"
#include "tools/loopback/LoopbackServer.h"
#include "wide/win32/WideText.h"

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace bootwell {

namespace {

// The relay is a Linux program and starts in a moment; a sanitizer build
// takes longer.
constexpr int RelayStartMilliseconds = 20000;

// A socket that is closed when it goes away.
class OwnedSocket {
public:
    explicit OwnedSocket(SocketHandle handle = NoSocket) : handle_(handle) {}
    ~OwnedSocket()
    {
        if (handle_ != NoSocket) {
            CloseSocket(handle_);
        }
    }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;

    SocketHandle Get() const { return handle_; }
    SocketHandle Release() { return std::exchange(handle_, NoSocket); }

private:
    SocketHandle handle_;
};

// The server's connections arrive from the relay decrypted, and only once
// a handshake has completed; the relay ends when its control connection,
// which this object holds, closes.
class RelayedServer final : public ServerTls {
public:
    RelayedServer(SocketHandle control, uint16_t port) : control_(control), port_(port) {}

    uint16_t Port() const override { return port_; }
    bool Accept(LoopbackConnection& /*connection*/) override { return true; }

private:
    OwnedSocket control_;
    uint16_t port_;
};

bool ListenForRelay(OwnedSocket& listener, uint16_t& port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener.Get() == NoSocket ||
        ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), 1) != 0 ||
        ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    port = ntohs(address.sin_port);
    return true;
}

bool StartRelay(const std::string& commandLine)
{
    std::wstring line = WideFromUtf8(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    // Wine starts a Linux program without a Windows process: it gives no
    // process handle, and a thread handle that is not ours to close.
    if (process.hProcess != nullptr) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return true;
}

// The relay's first line: "port N".
std::optional<uint16_t> ReadRelayPort(SocketHandle control)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(RelayStartMilliseconds);
    std::string line;
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        char buffer[64];
        if (left.count() <= 0 || WaitForSocket(control, false, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        const long received = ReceiveSome(control, buffer, sizeof buffer);
        if (received <= 0 && !WouldBlock(LastSocketError())) {
            return std::nullopt;
        }
        line.append(buffer, static_cast<std::size_t>(std::max(received, 0L)));
    }
    constexpr std::string_view Prefix = "port ";
    if (line.rfind(Prefix, 0) != 0) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(std::stoul(line.substr(Prefix.size())));
}

}  // namespace

std::unique_ptr<ServerTls> ServerTls::Start(const ServerOptions& options, uint16_t serverPort, std::string& error)
{
    // Named as the Linux side names it (Wine runs Linux programs by their own
    // path); "" when the build was given no Linux build.
    const std::string relay = BOOTWELL_TLS_RELAY;
    if (relay.empty()) {
        error = "no TLS relay: the Windows tests need BOOTWELL_HOST_BUILD, a Linux test build";
        return nullptr;
    }
    OwnedSocket listener(OpenSocket(SOCK_STREAM));
    uint16_t controlPort = 0;
    if (!ListenForRelay(listener, controlPort)) {
        error = SocketFailure("listen for the TLS relay");
        return nullptr;
    }
    std::string commandLine = relay + " " + std::to_string(controlPort) + " " + std::to_string(serverPort);
    if (options.LegacyTlsOnly) {
        commandLine += " --legacy";
    }
    if (options.CertificateExpiresIn) {
        commandLine += " --expires-in " + std::to_string(options.CertificateExpiresIn->count());
    }
    if (options.CertificateStartsIn) {
        commandLine += " --starts-in " + std::to_string(options.CertificateStartsIn->count());
    }
    for (const std::string& name : options.CertificateNames) {
        commandLine += " --name " + name;
    }
    if (!StartRelay(commandLine)) {
        error = "cannot start " + relay + ": error " + std::to_string(GetLastError());
        return nullptr;
    }
    sockaddr_in peer{};
    OwnedSocket control(WaitForSocket(listener.Get(), false, RelayStartMilliseconds) > 0
                            ? AcceptConnection(listener.Get(), peer)
                            : NoSocket);
    const std::optional<uint16_t> port = control.Get() != NoSocket ? ReadRelayPort(control.Get()) : std::nullopt;
    if (!port) {
        error = "the TLS relay " + relay + " did not answer";
        return nullptr;
    }
    return std::make_unique<RelayedServer>(control.Release(), *port);
}

}  // namespace bootwell
