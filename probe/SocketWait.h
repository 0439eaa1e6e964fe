#pragma once

#include "SocketApi.h"

#include <chrono>

namespace bootwell {

using SocketClock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut };

// The moment a wait of that many seconds, starting now, ends.
SocketClock::time_point DeadlineAfter(int timeoutSeconds);

// Waits until the socket is readable (or writable) or the deadline has
// passed. A wait that fails for another reason than a signal counts as
// ready: the operation that follows then reports the failure itself.
Wait WaitFor(SocketHandle handle, bool writable, SocketClock::time_point deadline);

}  // namespace bootwell
