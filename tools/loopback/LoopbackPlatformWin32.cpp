/*
 * Windows side of the platform layer. The stop signal is a connected loopback TCP pair, since
 * Windows waits only on sockets, and accepted connections are made non-blocking and
 * non-inheritable after accept. Datagram calls and error text wrap Winsock.
 */
#include "tools/loopback/LoopbackPlatform.h"

namespace bootwell {

namespace {

// A connected pair of loopback sockets: Windows waits on sockets only.
bool MakeSocketPair(SocketHandle& first, SocketHandle& second)
{
    const SocketHandle listener = OpenSocket(SOCK_STREAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    first = OpenSocket(SOCK_STREAM);
    bool made = listener != NoSocket && first != NoSocket &&
                ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener, 1) == 0 &&
                ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // A connect that reports it is in progress counts only if the socket is ready within 5000 and
    // shows no pending error.
    if (made && ::connect(first, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        made = ConnectInProgress(LastSocketError()) && WaitForSocket(first, true, 5000) > 0 &&
               PendingSocketError(first) == 0;
    }
    second = NoSocket;
    // The listener is closed whatever happened; when no second end was accepted the first is
    // closed too, so a failure leaves both ends NoSocket.
    if (made && WaitForSocket(listener, false, 5000) > 0) {
        sockaddr_in peer{};
        second = AcceptConnection(listener, peer);
    }
    if (listener != NoSocket) {
        CloseSocket(listener);
    }
    if (second == NoSocket && first != NoSocket) {
        CloseSocket(first);
        first = NoSocket;
    }
    return second != NoSocket;
}

// A connection as a server's waits need it: non-blocking, kept from child
// processes.
SocketHandle Accepted(SocketHandle handle)
{
    u_long nonBlocking = 1;
    // An invalid handle is returned untouched, so callers still see the failed accept.
    if (handle != INVALID_SOCKET) {
        ::ioctlsocket(handle, static_cast<long>(FIONBIO), &nonBlocking);
        ::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
    }
    return handle;
}

}  // namespace

StopSignal::StopSignal()
{
    if (!MakeSocketPair(watched_, raised_)) {
        error_ = SocketFailure("socket pair");
    }
}

StopSignal::~StopSignal()
{
    if (Valid()) {
        CloseSocket(watched_);
        CloseSocket(raised_);
    }
}

void StopSignal::Raise()
{
    // Never read, so one byte wakes every wait for good.
    SendSome(raised_, "!", 1);
}

SocketHandle AcceptConnection(SocketHandle listener, sockaddr_in& peer)
{
    int length = sizeof peer;
    return Accepted(::accept(listener, reinterpret_cast<sockaddr*>(&peer), &length));
}

SocketHandle AcceptConnection(SocketHandle listener)
{
    // sockaddr_storage fits an address of either family; the peer is then dropped.
    sockaddr_storage peer{};
    int length = sizeof peer;
    return Accepted(::accept(listener, reinterpret_cast<sockaddr*>(&peer), &length));
}

long ReceiveDatagram(SocketHandle handle, char* buffer, std::size_t capacity, sockaddr_storage& from, int& fromLength)
{
    // fromLength goes in as the buffer size and comes back as the size of the sender's address.
    fromLength = sizeof from;
    return ::recvfrom(handle, buffer, SocketLength(capacity), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
}

long SendDatagram(SocketHandle handle, const char* data, std::size_t length, const sockaddr_storage& to, int toLength)
{
    return ::sendto(handle, data, SocketLength(length), 0, reinterpret_cast<const sockaddr*>(&to), toLength);
}

// Windows has no SIGPIPE, so nothing needs doing.
void PrepareServerThread() {}

std::string SocketFailure(std::string_view step)
{
    // Reports the Winsock error number, not text.
    return std::string(step) + ": Windows Sockets error " + std::to_string(LastSocketError());
}

}  // namespace bootwell
