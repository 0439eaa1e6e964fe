#pragma once

#include "SocketApi.h"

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

// Called first on every thread of a server: on Linux a client that hangs up
// while the server writes must not end the test program.
void PrepareServerThread();

// The step and why the last socket call failed.
std::string SocketFailure(std::string_view step);

}  // namespace bootwell
