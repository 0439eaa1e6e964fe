#pragma once

#include "SocketApi.h"

#include <cstdint>
#include <vector>

namespace bootwell {

// 127.0.0.1 at the port.
sockaddr_in LoopbackAddress(uint16_t port);

// A loopback port that nothing listens on (TCP, or the type given): bound
// once to learn a free number, then released.
uint16_t UnusedLoopbackPort(int type = SOCK_STREAM);

// Whether nothing listens on the loopback port (binding it succeeds).
bool NothingListensOn(uint16_t port);

// A loopback port whose listener never accepts and whose queue is full,
// so that a new connection attempt gets no answer at all, as behind a
// firewall that drops it.
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();

    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    // False when the queue could not be seen to fill up.
    bool Ready() const { return ready_; }
    uint16_t Port() const { return port_; }

private:
    SocketHandle listener_ = NoSocket;
    std::vector<SocketHandle> clients_;
    uint16_t port_ = 0;
    bool ready_ = false;
};

}  // namespace bootwell
