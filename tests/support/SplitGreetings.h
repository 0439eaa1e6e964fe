#pragma once

#include "tools/loopback/LoopbackHandlers.h"

#include <chrono>
#include <string>
#include <vector>

namespace bootwell::test {

// An SMTP and a POP3 greeting that holds the banner once it is whole, as
// TCP may bring it: in two pieces, a byte at a time, over several lines.
struct SplitGreeting {
    const char* What;
    LoopbackServer::Handler Smtp;
    LoopbackServer::Handler Pop3;
};

inline std::vector<SplitGreeting> SplitGreetings()
{
    using namespace std::chrono_literals;
    const auto pieces = [](std::vector<std::string> sent) { return LoopbackHandlers::Pieces(std::move(sent), 30ms); };
    return {
        {"in two pieces", pieces({"220 mail ESMTP Bell", "wick Server ready\r\n"}),
         pieces({"+OK Bell", "wick Server ready\r\n"})},
        {"a byte at a time", LoopbackHandlers::Trickle("220 Bellwick Server\r\n", 2ms),
         LoopbackHandlers::Trickle("+OK Bellwick Server\r\n", 2ms)},
        {"over several lines", pieces({"220-mail.example.com\r\n", "220-Bellwick Server\r\n", "220 ready\r\n"}),
         pieces({"+OK Bellwick Server POP3\r\n"})},
    };
}

}  // namespace bootwell::test
