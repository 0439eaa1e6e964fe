#pragma once

namespace bootwell {

// The platform's socket layer for as long as the object lives: Windows
// Sockets 2.2 is started and released again (WSAStartup, WSACleanup);
// POSIX sockets need neither.
class SocketLayer {
public:
    SocketLayer();
    ~SocketLayer();

    SocketLayer(const SocketLayer&) = delete;
    SocketLayer& operator=(const SocketLayer&) = delete;

    // False when the socket layer could not be started: no name can be
    // looked up and no service probed.
    bool Started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace bootwell
