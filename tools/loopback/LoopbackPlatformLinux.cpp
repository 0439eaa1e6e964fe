/*
 * Linux side of the platform layer: a pipe serves as the stop signal, and accepting, datagrams,
 * thread setup and error text map onto POSIX calls with close-on-exec sockets and no SIGPIPE.
 */
#include "tools/loopback/LoopbackPlatform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <cstring>

namespace bootwell {

StopSignal::StopSignal()
{
    int ends[2];
    // O_CLOEXEC keeps both ends from child processes; the read end is the one polled.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error_ = SocketFailure("pipe");
        return;
    }
    watched_ = ends[0];
    raised_ = ends[1];
}

StopSignal::~StopSignal()
{
    if (Valid()) {
        ::close(watched_);
        ::close(raised_);
    }
}

void StopSignal::Raise()
{
    const char wake = 1;
    // The pipe is never drained, so one byte wakes every wait for good.
    [[maybe_unused]] const auto written = ::write(raised_, &wake, 1);
}

SocketHandle AcceptConnection(SocketHandle listener, sockaddr_in& peer)
{
    socklen_t length = sizeof peer;
    // accept4 makes the socket non-blocking and close-on-exec in the same call.
    return ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

SocketHandle AcceptConnection(SocketHandle listener)
{
    return ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

long ReceiveDatagram(SocketHandle handle, char* buffer, std::size_t capacity, sockaddr_storage& from, int& fromLength)
{
    socklen_t length = sizeof from;
    const auto received = ::recvfrom(handle, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&from), &length);
    // length goes in as the buffer size and comes back as the size of the sender's address.
    fromLength = static_cast<int>(length);
    return static_cast<long>(received);
}

long SendDatagram(SocketHandle handle, const char* data, std::size_t length, const sockaddr_storage& to, int toLength)
{
    // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE.
    return static_cast<long>(::sendto(handle, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                                      static_cast<socklen_t>(toLength)));
}

void PrepareServerThread()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocks SIGPIPE for the calling thread only; a write to a peer that hung up then fails with
    // EPIPE instead.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

std::string SocketFailure(std::string_view step)
{
    // errno is saved before the string is built, since building it could change errno.
    const int error = errno;
    return std::string(step) + ": " + std::strerror(error);
}

}  // namespace bootwell
