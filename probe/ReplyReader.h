#pragma once

#include "probe/ClientSocket.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// How a protocol ends a reply: POP3's and an HTTP status line are one
// line; SMTP's runs to the line whose code is not followed by '-'.
enum class Dialect { Pop3, Smtp, Http };

// What one turn of a conversation brought.
struct Turn {
    enum class End {
        Replied,        // Lines hold the reply, its last line last
        Closed,         // the server hung up first; Lines hold what came before
        NotUnderstood,  // words out of turn, or a reply that does not end as the protocol has it
    };

    End Ending = End::Closed;
    // Without their line ends. A reply cut short keeps the lines that came,
    // the last of them as far as it came.
    std::vector<std::string> Lines;

    bool Says(std::string_view code) const { return Ending == End::Replied && Lines.back().starts_with(code); }
};

// A server's replies, read as whole lines however TCP cuts them into
// pieces. Each receive is bounded by the socket, and a failure is thrown
// as the socket throws it. A line longer than LineCapacity ends there, and
// a reply of more than MostReplyLines lines is not understood: a hostile
// server gets neither memory nor time.
class ReplyReader {
public:
    static constexpr std::size_t LineCapacity = 4096;
    static constexpr std::size_t MostReplyLines = 100;

    ReplyReader(ClientSocket& socket, Dialect dialect);

    Turn Reply();
    // The lines that follow a POP3 "+OK" of many lines (LIST, TOP, RETR) up
    // to the lone ".", dot stuffing undone: the first `keep` of them, the
    // rest read past. Nothing when the server closed before the end.
    std::optional<std::vector<std::string>> Listing(std::size_t keep);

    // Whether anything came that no reply has taken yet. Looks without
    // waiting; a close is no such thing.
    bool HoldsUnread();

private:
    // The next line without its line end; nothing when the server closed
    // the connection before it ended, with what came of it in `partial`.
    std::optional<std::string> Line(std::string& partial);
    // False when the server closed the connection.
    bool Receive();
    bool IsLastLine(std::string_view line) const;
    // An SMTP reply gives its code on every line.
    bool SameCode(std::string_view first, std::string_view line) const;

    ClientSocket& socket_;
    Dialect dialect_;
    std::string buffered_;
    bool closed_ = false;
};

}  // namespace bootwell
