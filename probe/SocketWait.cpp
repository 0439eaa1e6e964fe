#include "probe/SocketWait.h"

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

}  // namespace bootwell
