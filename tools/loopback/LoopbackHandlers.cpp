/*
 * Builds the ready-made connection handlers: each factory moves its arguments into a lambda that
 * the server runs once per connection on a serving thread. Each lambda works only through the
 * LoopbackConnection it is given, and stops its sequence as soon as a send, read or pause reports
 * failure. Five of them end by reading until the client closes, so that the record holds all the
 * client said.
 */
#include "tools/loopback/LoopbackHandlers.h"

#include <utility>

namespace bootwell {

namespace {

// How often a handler that waits for its start looks again.
constexpr std::chrono::milliseconds StartPoll{10};
// A flood comes many lines at a time, as fast as the client takes them.
constexpr std::size_t FloodBatch = 4096;

// Trailing CR and LF are dropped first, so "quit\r\n" matches; clearing bit 0x20 turns an ASCII
// lowercase letter into uppercase, e.g. 'q' (0x71) becomes 0x51, 'Q'.
bool IsQuit(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    constexpr std::string_view Quit = "QUIT";
    if (line.size() != Quit.size()) {
        return false;
    }
    for (std::size_t i = 0; i < Quit.size(); ++i) {
        if ((line[i] & ~0x20) != Quit[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

LoopbackServer::Handler LoopbackHandlers::Greeting(std::vector<std::string> pieces)
{
    return [pieces = std::move(pieces)](LoopbackConnection& connection) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // A piece after the first waits for one client line; when that read or a send fails
            // the loop stops, but the read below still runs.
            if ((i > 0 && !connection.ReadLine(LoopbackConnection::NoLimit)) || !connection.Send(pieces[i])) {
                break;
            }
        }
        // Whatever the client said before it left still counts.
        connection.ReadUntilClosed();
    };
}

LoopbackServer::Handler LoopbackHandlers::Pieces(std::vector<std::string> pieces, std::chrono::milliseconds pause)
{
    return [pieces = std::move(pieces), pause](LoopbackConnection& connection) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Unlike Greeting, a failed pause or send returns at once and skips the read until
            // close.
            if ((i > 0 && !connection.Pause(pause)) || !connection.Send(pieces[i])) {
                return;
            }
        }
        connection.ReadUntilClosed();
    };
}

LoopbackServer::Handler LoopbackHandlers::Silent()
{
    return [](LoopbackConnection& connection) { connection.ReadUntilClosed(); };
}

LoopbackServer::Handler LoopbackHandlers::ReadLate(std::shared_future<void> start)
{
    return [start = std::move(start)](LoopbackConnection& connection) {
        // Polls the future without blocking, pausing StartPoll between looks; a failed pause ends
        // the handler without reading.
        while (start.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            if (!connection.Pause(StartPoll)) {
                return;
            }
        }
        connection.ReadUntilClosed();
    };
}

LoopbackServer::Handler LoopbackHandlers::Trickle(std::string text, std::chrono::milliseconds pause)
{
    return [text = std::move(text), pause](LoopbackConnection& connection) {
        // The closing read runs only when the trickle succeeded.
        if (connection.Trickle(text, pause)) {
            connection.ReadUntilClosed();
        }
    };
}

LoopbackServer::Handler LoopbackHandlers::Flood(std::string greeting, std::string line)
{
    std::string batch;
    // Repeats the line until the batch holds at least FloodBatch bytes: a 10-byte line gives 410
    // copies, 4100 bytes; an empty line leaves the batch empty instead of looping forever.
    while (!line.empty() && batch.size() < FloodBatch) {
        batch += line;
    }
    return [greeting = std::move(greeting), batch = std::move(batch)](LoopbackConnection& connection) {
        if (!connection.Send(greeting)) {
            return;
        }
        // A zero-wait receive between batches takes in what the client sent without slowing the
        // flood; only a failed send ends the loop.
        while (connection.Send(batch)) {
            connection.Receive(LoopbackConnection::Milliseconds::zero());
        }
    };
}

LoopbackServer::Handler LoopbackHandlers::CloseAtOnce()
{
    // Does nothing, so Serve records the connection as soon as any TLS handshake is done.
    return [](LoopbackConnection&) {};
}

LoopbackServer::Handler LoopbackHandlers::ResetAtOnce()
{
    return [](LoopbackConnection& connection) { connection.Reset(); };
}

LoopbackServer::Handler LoopbackHandlers::MailService(std::string greeting, std::string quitReply,
                                                      std::string otherReply)
{
    return [greeting = std::move(greeting), quitReply = std::move(quitReply),
            otherReply = std::move(otherReply)](LoopbackConnection& connection) {
        if (!connection.Send(greeting)) {
            return;
        }
        // The loop ends when ReadLine yields no line; the QUIT reply's send result is ignored
        // since the handler returns either way.
        while (const auto line = connection.ReadLine(LoopbackConnection::NoLimit)) {
            if (IsQuit(*line)) {
                connection.Send(quitReply);
                return;
            }
            if (!connection.Send(otherReply)) {
                return;
            }
        }
    };
}

LoopbackServer::Handler LoopbackHandlers::HttpPage(std::string body)
{
    return [body = std::move(body)](LoopbackConnection& connection) {
        // Receives until the head's blank line has arrived; a failed receive ends the handler with
        // no reply.
        while (connection.Received().find("\r\n\r\n") == std::string::npos) {
            if (!connection.Receive()) {
                return;
            }
        }
        // Content-Length is the body's byte count, e.g. 2 for "hi".
        connection.Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
    };
}

}  // namespace bootwell
