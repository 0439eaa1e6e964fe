#pragma once

// A socket as Windows Sockets' SOCKET, and INVALID_SOCKET, without
// <winsock2.h>: what a header shared by both platforms names a socket by.
// SocketApi.h proves both the same as the system's. Its Linux twin is
// linux/SocketHandle.h.

#include <cstdint>

namespace bootwell {

using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle NoSocket = ~SocketHandle{0};

}  // namespace bootwell
