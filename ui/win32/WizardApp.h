#pragma once

#include "app/setup/SetupEnvironment.h"
#include "net/SocketLayer.h"

#include <optional>
#include <string>

namespace bootwell {

// The program with its one window on Windows: starts Windows Sockets,
// shows the main dialog until it is closed, and releases the sockets again.
class WizardApp {
public:
    // `dns`: whether the dialog's runs ask DNS, and whom; `installDir`: the
    // installation's folder where the command line names it.
    explicit WizardApp(DnsChoice dns, std::optional<std::string> installDir = std::nullopt)
        : dns_(std::move(dns)), installDir_(std::move(installDir))
    {
    }

    // Returns when the dialog has been closed, or at once when the socket
    // layer could not be started (after saying so, in the built-in texts:
    // no language file has been read yet).
    void Start();
    // Releases the socket layer; also after a failed start.
    void Exit();

private:
    DnsChoice dns_;
    std::optional<std::string> installDir_;
    std::optional<SocketLayer> sockets_;
};

}  // namespace bootwell
