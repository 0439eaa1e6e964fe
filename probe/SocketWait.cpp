#include "probe/SocketWait.h"

#include "SocketApi.h"

#include <algorithm>
#include <climits>

namespace bootwell {

namespace {

int MillisecondsUntil(SocketClock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SocketClock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace

SocketClock::time_point DeadlineAfter(int timeoutSeconds)
{
    return SocketClock::now() + std::chrono::seconds(std::max(timeoutSeconds, 0));
}

Wait WaitFor(SocketHandle handle, bool writable, SocketClock::time_point deadline)
{
    for (;;) {
        const int result = WaitForSocket(handle, writable, MillisecondsUntil(deadline));
        if (result > 0) {
            return Wait::Ready;
        }
        if (result == 0 && SocketClock::now() >= deadline) {
            return Wait::TimedOut;
        }
        if (result < 0 && !IsInterrupted(LastSocketError())) {
            return Wait::Ready;
        }
    }
}

int SendAll(SocketHandle handle, const char* data, std::size_t length, SocketClock::time_point deadline)
{
    while (length > 0) {
        const long sent = SendSome(handle, data, length);
        if (sent > 0) {
            data += sent;
            length -= static_cast<std::size_t>(sent);
            continue;
        }
        const int error = LastSocketError();
        if (sent < 0 && IsInterrupted(error)) {
            continue;
        }
        if (sent < 0 && !WouldBlock(error)) {
            return error;
        }
        // Checked here too, so that a socket that keeps saying it is ready
        // while taking nothing cannot hold the send past the deadline.
        if (SocketClock::now() >= deadline || WaitFor(handle, true, deadline) == Wait::TimedOut) {
            return TimedOutError;
        }
    }
    return 0;
}

}  // namespace bootwell
