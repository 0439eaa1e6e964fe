#pragma once

#include "SocketApi.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace bootwell {

// What a LoopbackServer does its own way on each platform:
// LoopbackPlatformLinux.cpp and LoopbackPlatformWin32.cpp.

// A wake-up for every wait of a server's threads: its handle turns readable
// once it is raised, and stays so.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();

    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // False when it could not be made; Error() says why.
    bool Valid() const { return watched_ != NoSocket; }
    const std::string& Error() const { return error_; }
    SocketHandle Handle() const { return watched_; }
    void Raise();

private:
    SocketHandle watched_ = NoSocket;
    SocketHandle raised_ = NoSocket;
    std::string error_;
};

// The next connection waiting at the listener, non-blocking and kept from
// child processes; NoSocket when there is none.
SocketHandle AcceptConnection(SocketHandle listener, sockaddr_in& peer);

// The same for a listener of either family, when the peer does not matter.
SocketHandle AcceptConnection(SocketHandle listener);

// One datagram and who sent it; below 0 when none could be read.
long ReceiveDatagram(SocketHandle handle, char* buffer, std::size_t capacity, sockaddr_storage& from, int& fromLength);
// Below 0 when it could not be sent.
long SendDatagram(SocketHandle handle, const char* data, std::size_t length, const sockaddr_storage& to, int toLength);

// Called first on every thread of a server: on Linux a client that hangs up
// while the server writes must not end the test program.
void PrepareServerThread();

// The step and why the last socket call failed.
std::string SocketFailure(std::string_view step);

}  // namespace bootwell
