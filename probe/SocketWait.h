#pragma once

#include "SocketHandle.h"

#include <chrono>
#include <cstddef>

namespace bootwell {

using SocketClock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut };

// The moment a wait of that many seconds, starting now, ends.
SocketClock::time_point DeadlineAfter(int timeoutSeconds);

// Waits until the socket is readable (or writable) or the deadline has
// passed. A wait that fails for another reason than a signal counts as
// ready: the operation that follows then reports the failure itself.
Wait WaitFor(SocketHandle handle, bool writable, SocketClock::time_point deadline);

// Sends all of the data, waiting whenever the socket's buffer is full: one
// send may take only part of it. 0 once everything went, TimedOutError when
// the deadline passed first, else the system's error.
int SendAll(SocketHandle handle, const char* data, std::size_t length, SocketClock::time_point deadline);

}  // namespace bootwell
