#pragma once

// The socket calls that code shared by both platforms makes, as POSIX
// spells them. Its Windows twin is win32/SocketApi.h; CMake puts the
// platform's folder on the include path.

#include "SocketHandle.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>

namespace bootwell {

// A non-blocking socket (IPv4 unless told otherwise) that no child process
// inherits; NoSocket on failure.
inline SocketHandle OpenSocket(int type, int family = AF_INET)
{
    return ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

inline int CloseSocket(SocketHandle handle) { return ::close(handle); }

// A peer that has gone raises no SIGPIPE: the send fails instead.
inline long SendSome(SocketHandle handle, const char* data, std::size_t length)
{
    return static_cast<long>(::send(handle, data, length, MSG_NOSIGNAL));
}

inline long ReceiveSome(SocketHandle handle, char* buffer, std::size_t capacity)
{
    return static_cast<long>(::recv(handle, buffer, capacity, 0));
}

inline int PollSockets(pollfd* entries, std::size_t count, int timeoutMilliseconds)
{
    return ::poll(entries, static_cast<nfds_t>(count), timeoutMilliseconds);
}

// Waits until the socket is readable (or writable); a connect that failed
// counts as ready, so that the next call reports it. Above 0 ready, 0 the
// time ran out, below 0 the wait itself failed.
inline int WaitForSocket(SocketHandle handle, bool writable, int timeoutMilliseconds)
{
    pollfd entry{handle, static_cast<short>(writable ? POLLOUT : POLLIN), 0};
    return PollSockets(&entry, 1, timeoutMilliseconds);
}

// Why the last socket call failed.
inline int LastSocketError() { return errno; }
inline bool IsInterrupted(int error) { return error == EINTR; }
// The call would have to wait: try again when the socket is ready.
inline bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
// A non-blocking connect goes on in the background.
inline bool ConnectInProgress(int error) { return error == EINPROGRESS || error == EINTR; }
// Nothing listens at the address.
inline bool IsRefused(int error) { return error == ECONNREFUSED; }
inline constexpr int TimedOutError = ETIMEDOUT;
inline constexpr int NotConnectedError = ENOTCONN;

// The system's words for a socket error.
inline std::string SocketErrorText(int error) { return std::system_category().message(error); }

// The result of a connect that went on in the background: 0 when it succeeded.
inline int PendingSocketError(SocketHandle handle)
{
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
}

}  // namespace bootwell
