#include "tools/loopback/LocalPorts.h"

namespace bootwell {

namespace {

constexpr int MostClients = 16;
// Long enough for a connection the queue takes; loopback answers at once.
constexpr int AnswerWaitMilliseconds = 200;

// Whether a connection attempt from the new socket is answered in time.
bool Answered(SocketHandle client, uint16_t port)
{
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    if (!ConnectInProgress(LastSocketError())) {
        return true;  // refused or failed: an answer all the same
    }
    return WaitForSocket(client, true, AnswerWaitMilliseconds) != 0;
}

}  // namespace

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

uint16_t UnusedLoopbackPort(int type)
{
    const SocketHandle handle = OpenSocket(type);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    CloseSocket(handle);
    return ntohs(address.sin_port);
}

bool NothingListensOn(uint16_t port)
{
    const SocketHandle handle = OpenSocket(SOCK_STREAM);
    const int reuse = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    const sockaddr_in address = LoopbackAddress(port);
    const bool free = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    CloseSocket(handle);
    return free;
}

UnansweredPort::UnansweredPort()
{
    listener_ = OpenSocket(SOCK_STREAM);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (listener_ == NoSocket || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    // The system drops the handshake of a connection its full queue cannot
    // take; the first attempt left unanswered shows the queue is full.
    for (int i = 0; i < MostClients && !ready_; ++i) {
        const SocketHandle client = OpenSocket(SOCK_STREAM);
        if (client == NoSocket) {
            return;
        }
        clients_.push_back(client);
        ready_ = !Answered(client, port_);
    }
}

UnansweredPort::~UnansweredPort()
{
    for (const SocketHandle client : clients_) {
        CloseSocket(client);
    }
    if (listener_ != NoSocket) {
        CloseSocket(listener_);
    }
}

}  // namespace bootwell
