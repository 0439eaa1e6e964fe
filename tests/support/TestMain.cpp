// The main of every test program: GoogleTest's, with the platform's socket
// layer started first, as the wizard starts it.
#include "net/SocketLayer.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const bootwell::SocketLayer sockets;
    if (!sockets.Started()) {
        std::fprintf(stderr, "the socket layer cannot be started\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
