#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>

namespace bootwell {

// The terminal behind a stream (a Windows console there), so that a
// password can be asked for without being shown. TerminalLinux.cpp and
// TerminalWin32.cpp hold the platform's side.

// True when the stream reads from a terminal rather than a file or pipe.
bool IsTerminal(std::FILE* stream);

// How many characters a line of the terminal behind the stream holds; 0
// when it is no terminal or does not say.
std::size_t TerminalColumns(std::FILE* stream);

// Waits until the terminal behind the stream has something to read, or
// `stop` says to stop waiting, which it is asked from time to time: false
// then. A signal handler's flag is seen so even where it came just before
// the read would have begun, and so would have gone unseen until a line was
// typed.
bool AwaitInput(std::FILE* in, const std::function<bool()>& stop);

// Keeps the terminal from showing what is typed while it lives; does
// nothing for a stream that is no terminal.
class EchoOff {
public:
    explicit EchoOff(std::FILE* in);
    ~EchoOff();

    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

}  // namespace bootwell
