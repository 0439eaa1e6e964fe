#pragma once

#include "app/setup/SetupEnvironment.h"
#include "net/SocketLayer.h"

#include <optional>

namespace bootwell {

// The program with its one window on Windows: starts Windows Sockets,
// shows the main dialog until it is closed, and releases the sockets again.
class WizardApp {
public:
    // `dns`: whether the dialog's runs ask DNS, and whom.
    explicit WizardApp(DnsChoice dns) : dns_(std::move(dns)) {}

    // Returns when the dialog has been closed, or at once when the socket
    // layer could not be started (after saying so, in the built-in texts:
    // no language file has been read yet).
    void Start();
    // Releases the socket layer; also after a failed start.
    void Exit();

private:
    DnsChoice dns_;
    std::optional<SocketLayer> sockets_;
};

}  // namespace bootwell
