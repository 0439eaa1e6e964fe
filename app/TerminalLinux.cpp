/*
 * POSIX terminal helpers: whether a stream is a terminal, how many columns it has, and EchoOff,
 * which turns off echo on an input terminal and puts the saved settings back when it is destroyed.
 */
#include "app/Terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace bootwell {

struct EchoOff::Saved {
    int fd;
    termios settings;
};

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

std::size_t TerminalColumns(std::FILE* stream)
{
    winsize size{};
    // 0 when the stream is not a terminal or the size cannot be read.
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

EchoOff::EchoOff(std::FILE* in)
{
    const int fd = fileno(in);
    termios settings{};
    // Not a terminal: `saved_` stays empty, so nothing changes here and the destructor restores
    // nothing.
    if (tcgetattr(fd, &settings) != 0) {
        return;
    }
    saved_ = std::make_unique<Saved>(Saved{fd, settings});
    termios quiet = settings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input typed before echo went off.
    tcsetattr(fd, TCSAFLUSH, &quiet);
}

EchoOff::~EchoOff()
{
    if (saved_) {
        tcsetattr(saved_->fd, TCSAFLUSH, &saved_->settings);
    }
}

}  // namespace bootwell
