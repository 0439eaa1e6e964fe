#pragma once

#include "app/setup/SetupEnvironment.h"

#include <memory>
#include <optional>
#include <string>

class QApplication;

namespace bootwell {

class SocketLayer;

// The program with its one window: starts the socket layer, shows the
// main dialog until it is closed, and releases the socket layer again.
class WizardApp {
public:
    // argc and argv must outlive the object, as QApplication requires.
    // `dns`: whether the dialog's runs ask DNS, and whom.
    // `installDir`: the installation's folder where the command line names it.
    WizardApp(int& argc, char** argv, DnsChoice dns, std::optional<std::string> installDir = std::nullopt);
    ~WizardApp();

    WizardApp(const WizardApp&) = delete;
    WizardApp& operator=(const WizardApp&) = delete;

    // Returns when the dialog has been closed, or at once when the socket
    // layer could not be started (after saying so). A display that cannot
    // be opened ends the process with SayNoDisplay's message (DisplayAccess.h)
    // and ExitRunFailed.
    void Start();
    void Exit();

private:
    void StartToolkit();

    int& argc_;
    char** argv_;
    DnsChoice dns_;
    std::optional<std::string> installDir_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<SocketLayer> sockets_;
};

}  // namespace bootwell
