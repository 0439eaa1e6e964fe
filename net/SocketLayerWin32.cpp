/*
 * Starts Windows Sockets 2.2 on construction and releases it at destruction, only when the start
 * succeeded.
 */
#include "net/SocketLayer.h"

#include "SocketApi.h"

namespace bootwell {

namespace {
constexpr WORD Version = MAKEWORD(2, 2);
}  // namespace

SocketLayer::SocketLayer()
{
    WSADATA data;
    started_ = WSAStartup(Version, &data) == 0;
}

SocketLayer::~SocketLayer()
{
    if (started_) {
        WSACleanup();
    }
}

}  // namespace bootwell
