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
    if (made && ::connect(first, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        made = ConnectInProgress(LastSocketError()) && WaitForSocket(first, true, 5000) > 0 &&
               PendingSocketError(first) == 0;
    }
    second = NoSocket;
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
    const SocketHandle handle = ::accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
    u_long nonBlocking = 1;
    if (handle != INVALID_SOCKET) {
        ::ioctlsocket(handle, static_cast<long>(FIONBIO), &nonBlocking);
        ::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
    }
    return handle;
}

void PrepareServerThread() {}

std::string SocketFailure(std::string_view step)
{
    return std::string(step) + ": Windows Sockets error " + std::to_string(LastSocketError());
}

}  // namespace bootwell
