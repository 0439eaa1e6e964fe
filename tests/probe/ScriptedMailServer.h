#pragma once

#include "tools/loopback/LoopbackConnection.h"
#include "tools/loopback/LoopbackServer.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// A mail server that answers as a script says, for the tests of the
// conversations the probes hold.

// What a server that stops answering, or hangs up, does instead of a reply.
inline const std::string NoReply = "<no reply>";
inline const std::string HangUp = "<hang up>";
inline const std::string TrickleMark = "<trickle>";
// Far longer than the short time-out, a byte at a time.
inline const std::string NeverEnding = std::string(200, 'x') + "\r\n";
inline constexpr std::chrono::milliseconds TricklePause{20};

// A reply the server sends a byte at a time.
inline std::string Trickled(const std::string& reply) { return TrickleMark + reply; }

inline bool Answer(LoopbackConnection& connection, std::string_view reply)
{
    if (reply.starts_with(TrickleMark)) {
        return connection.Trickle(reply.substr(TrickleMark.size()), TricklePause);
    }
    return connection.Send(reply);
}

// One line the client must say, and the server's reply to it.
struct ScriptStep {
    std::string Said;
    std::string Reply;
};

// Greets, then answers each line the script expects; a line said out of
// turn ends the script. QUIT is always answered.
inline LoopbackServer::Handler Scripted(std::string greeting, std::vector<ScriptStep> steps)
{
    return [greeting = std::move(greeting), steps = std::move(steps)](LoopbackConnection& connection) {
        if (!Answer(connection, greeting)) {
            return;
        }
        for (const ScriptStep& step : steps) {
            const auto line = connection.ReadLine();
            if (!line || *line != step.Said + "\r\n") {
                return;
            }
            if (step.Reply == HangUp) {
                return;
            }
            if (step.Reply == NoReply) {
                connection.ReadUntilClosed();
                return;
            }
            if (!Answer(connection, step.Reply)) {
                return;
            }
        }
        if (const auto line = connection.ReadLine(); line && *line == "QUIT\r\n") {
            connection.Send("221 bye\r\n");
        }
        connection.ReadUntilClosed();
    };
}

}  // namespace bootwell::test
