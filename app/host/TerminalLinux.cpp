#include "app/host/Terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace bootwell {

namespace {

constexpr int StopLookMilliseconds = 100;

}  // namespace

struct EchoOff::Saved {
    int fd;
    termios settings;
};

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

std::size_t TerminalColumns(std::FILE* stream)
{
    winsize size{};
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

bool AwaitInput(std::FILE* in, const std::function<bool()>& stop)
{
    pollfd waiting{fileno(in), POLLIN, 0};
    while (!stop()) {
        // Input, its end or an error: the read that follows says which.
        if (poll(&waiting, 1, StopLookMilliseconds) > 0) {
            return true;
        }
    }
    return false;
}

EchoOff::EchoOff(std::FILE* in)
{
    const int fd = fileno(in);
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        return;
    }
    saved_ = std::make_unique<Saved>(Saved{fd, settings});
    termios quiet = settings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
}

EchoOff::~EchoOff()
{
    if (saved_) {
        tcsetattr(saved_->fd, TCSAFLUSH, &saved_->settings);
    }
}

}  // namespace bootwell
