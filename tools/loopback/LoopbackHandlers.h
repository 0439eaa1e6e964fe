#pragma once

#include "tools/loopback/LoopbackServer.h"

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace bootwell {

// Ready-made ways for a LoopbackServer to treat each connection.
struct LoopbackHandlers {
    // Sends the pieces (a piece may hold zero bytes), each after the first
    // only once the client has said a line, so that whatever the client
    // reads before it speaks is the first piece alone; then reads until
    // the client closes.
    static LoopbackServer::Handler Greeting(std::vector<std::string> pieces);
    // Sends the pieces one after another as soon as the client connects,
    // pausing before each but the first, without waiting for the client to
    // speak, so that they arrive as separate pieces; then reads until the
    // client closes.
    static LoopbackServer::Handler Pieces(std::vector<std::string> pieces, std::chrono::milliseconds pause);
    // Sends nothing; reads until the client closes.
    static LoopbackServer::Handler Silent();
    // Neither sends nor reads until `start` is ready, so that the client's
    // data piles up; then reads until the client closes, so that the record
    // shows all that arrived.
    static LoopbackServer::Handler ReadLate(std::shared_future<void> start);
    // Sends the text a byte at a time, pausing before each; then reads until
    // the client closes.
    static LoopbackServer::Handler Trickle(std::string text, std::chrono::milliseconds pause);
    // Greets, then sends the line over and over, many at a time, without
    // waiting for the client, reading what it says in between, until the
    // client hangs up.
    static LoopbackServer::Handler Flood(std::string greeting, std::string line);
    static LoopbackServer::Handler CloseAtOnce();
    static LoopbackServer::Handler ResetAtOnce();
    // Greets, answers every line with otherReply until a "QUIT" line (any
    // letter case), which gets quitReply before the server closes.
    static LoopbackServer::Handler MailService(std::string greeting, std::string quitReply,
                                               std::string otherReply = "502 Command not implemented\r\n");
    // Reads the request head and answers with a page holding the body, then closes.
    static LoopbackServer::Handler HttpPage(std::string body);
};

}  // namespace bootwell
