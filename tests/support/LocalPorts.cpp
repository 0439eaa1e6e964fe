#include "tests/support/LocalPorts.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace bootwell::test {

namespace {

constexpr int MostClients = 16;
// Long enough for a connection the queue takes; loopback answers at once.
constexpr int AnswerWaitMilliseconds = 200;

// Whether a connection attempt from the new socket is answered in time.
bool Answered(int client, uint16_t port)
{
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return true;  // refused or failed: an answer all the same
    }
    pollfd entry{client, POLLOUT, 0};
    return ::poll(&entry, 1, AnswerWaitMilliseconds) != 0;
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

uint16_t UnusedLoopbackPort()
{
    const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(handle);
    return ntohs(address.sin_port);
}

UnansweredPort::UnansweredPort()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    // The system drops the handshake of a connection its full queue cannot
    // take; the first attempt left unanswered shows the queue is full.
    for (int i = 0; i < MostClients && !ready_; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (client < 0) {
            return;
        }
        clients_.push_back(client);
        ready_ = !Answered(client, port_);
    }
}

UnansweredPort::~UnansweredPort()
{
    for (const int client : clients_) {
        ::close(client);
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

}  // namespace bootwell::test
