/*
 * Runs one concurrent loopback listener for all four services. Every connection sets a shared flag
 * and is read until the peer closes it, with nothing sent back.
 */
#include "tests/support/SilentServices.h"

#include "tests/support/ServerFiles.h"

namespace bootwell::test {

namespace {

// Connections run side by side, so one silent probe cannot hold back the others.
ServerOptions EveryConnectionAtOnce()
{
    ServerOptions options;
    options.Concurrent = true;
    return options;
}

}  // namespace

// The lambda copies the flag's shared pointer. connected_ is declared before server_, so it
// already exists when the handler is built.
SilentServices::SilentServices()
    : server_(
          [connected = connected_](LoopbackConnection& connection) {
              *connected = true;
              connection.ReadUntilClosed();
          },
          EveryConnectionAtOnce())
{
}

std::string SilentServices::SystemFile() const
{
    const std::string port = Port();
    return test::SystemFile({{"smtp", port, "127.0.0.1"},
                             {"pop3", port, "127.0.0.1"},
                             {"admin", port, "127.0.0.1"},
                             {"http", port, "127.0.0.1"}});
}

}  // namespace bootwell::test
