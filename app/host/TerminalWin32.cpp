#include "app/host/Terminal.h"

#include <io.h>
#include <windows.h>

namespace bootwell {

namespace {

HANDLE HandleOf(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

constexpr DWORD StopLookMilliseconds = 100;

}  // namespace

// A console's input handle is signalled while it holds events; the read
// then waits for a whole line, and a Ctrl-C ends that wait itself.
bool AwaitInput(std::FILE* in, const std::function<bool()>& stop)
{
    while (!stop()) {
        if (WaitForSingleObject(HandleOf(in), StopLookMilliseconds) != WAIT_TIMEOUT) {
            return true;
        }
    }
    return false;
}

struct EchoOff::Saved {
    HANDLE console;
    DWORD mode;
};

// Only a console has a console mode; the NUL device, which the C library
// also counts as a terminal, has none.
bool IsTerminal(std::FILE* stream)
{
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != FALSE;
}

std::size_t TerminalColumns(std::FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(HandleOf(stream), &screen)) {
        return 0;
    }
    return static_cast<std::size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
}

EchoOff::EchoOff(std::FILE* in)
{
    const HANDLE console = HandleOf(in);
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode)) {
        return;
    }
    saved_ = std::make_unique<Saved>(Saved{console, mode});
    SetConsoleMode(console, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
}

EchoOff::~EchoOff()
{
    if (saved_) {
        SetConsoleMode(saved_->console, saved_->mode);
    }
}

}  // namespace bootwell
