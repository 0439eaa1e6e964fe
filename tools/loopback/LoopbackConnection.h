#pragma once

#include "SocketApi.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

class TlsStream;

// One connection accepted by a LoopbackServer, as its handler sees it. Every
// wait also ends when the server stops, so a handler never holds up a test.
// Everything read from the client is kept in Received().
class LoopbackConnection {
public:
    using Milliseconds = std::chrono::milliseconds;
    // A wait without a time limit; it still ends when the server stops.
    static constexpr Milliseconds NoLimit{-1};
    static constexpr Milliseconds DefaultWait{5000};

    // Takes over the socket; stopHandle becomes readable when the server stops.
    LoopbackConnection(SocketHandle handle, SocketHandle stopHandle, const sockaddr_in& peer);
    // An orderly close (with a TLS close notice when TLS is on), unless Reset() came first.
    ~LoopbackConnection();

    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    // The server runs this before the handler when it speaks TLS itself:
    // the handshake over the given stream. False when it did not complete.
    bool StartTls(std::unique_ptr<TlsStream> stream, Milliseconds wait = DefaultWait);

    // Sends all of it; false when the peer has gone or the server stops.
    bool Send(std::string_view data);
    // Sends it a byte at a time, pausing before each, as a peer does that
    // holds a client with a reply that never ends; false when the peer has
    // gone or the server stops.
    bool Trickle(std::string_view data, Milliseconds pause);
    // Whatever arrives next; nothing when the peer has closed, the wait ran
    // out or the server stops.
    std::optional<std::string> Receive(Milliseconds wait = DefaultWait);
    // The next line including its line end; nothing when no whole line came.
    std::optional<std::string> ReadLine(Milliseconds wait = DefaultWait);
    // Reads until the client closes (or the server stops).
    void ReadUntilClosed();
    // Sleeps; false when the server stopped meanwhile.
    bool Pause(Milliseconds pause);
    // Drops the connection with a TCP reset instead of an orderly close.
    void Reset();

    SocketHandle Handle() const { return handle_; }
    bool Tls() const { return tls_ != nullptr; }
    bool PeerClosed() const { return peerClosed_; }
    bool Stopping() const;
    const std::string& Received() const { return received_; }
    // "127.0.0.1:port"
    const std::string& Peer() const { return peer_; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Wait { Ready, TimedOut, Stopped };

    Wait WaitFor(short events, std::optional<Clock::time_point> deadline) const;
    static std::optional<Clock::time_point> DeadlineAfter(Milliseconds wait);
    std::optional<std::string> ReadSome(std::optional<Clock::time_point> deadline);
    template <typename Call>
    bool RunTls(Call call, std::optional<Clock::time_point> deadline, int& result);

    SocketHandle handle_;
    SocketHandle stopHandle_;
    std::unique_ptr<TlsStream> tls_;
    bool peerClosed_ = false;
    std::string received_;
    std::string unread_;
    std::string peer_;
};

}  // namespace bootwell
