#pragma once

#include "probe/ClientSocket.h"
#include "probe/ServiceProbe.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/loopback/LoopbackServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// Steps of the client socket and probe tests, with a short time-out for
// every wait.

inline constexpr int ShortTimeout = 1;
inline constexpr std::string_view Quit = "QUIT\r\n";
inline constexpr const char* Loopback = "127.0.0.1";

// Any look-up of a name would leave the machine; the tests answer them here.
inline ServiceProbe::Resolver NoResolver()
{
    return [](std::string_view host) -> std::optional<uint32_t> {
        ADD_FAILURE() << "looked up " << host;
        return std::nullopt;
    };
}

inline ServiceProbe ShortProbe() { return ServiceProbe(ShortTimeout, NoResolver()); }

// Where the peer takes its time but answers: the time-out only bounds a
// probe that went wrong, and no working one waits for it.
inline constexpr int PatientTimeout = 10;
inline ServiceProbe PatientProbe() { return ServiceProbe(PatientTimeout, NoResolver()); }

// What a step threw; its step is "" when it succeeded.
inline SocketFailure FailureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const SocketFailure& failure) {
        return failure;
    }
    return {};
}

inline std::string ReceiveText(ClientSocket& socket)
{
    std::vector<char> buffer(4096);
    const std::size_t received = socket.Receive(buffer.data(), buffer.size());
    return std::string(buffer.data(), received);
}

// A client connected to the server in the given mode, ready for the next step.
struct Connected {
    Connected(const LoopbackServer& server, bool tls, int timeout = ShortTimeout)
    {
        socket.Create(SOCK_STREAM, timeout, false);
        if (tls) {
            socket.InitSsl(true, nullptr, nullptr);
        }
        socket.Connect(LoopbackAddress(server.Port()));
    }
    ClientSocket socket;
};

// A server that resets the connection once the client has said something,
// so that the reset cannot beat the connect.
inline LoopbackServer::Handler ResetAfterFirstWords()
{
    return [](LoopbackConnection& connection) {
        connection.Receive();
        connection.Reset();
    };
}

}  // namespace bootwell::test
