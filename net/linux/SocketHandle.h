#pragma once

// A socket as a descriptor, and none, without the system's headers: what a
// header shared by both platforms names a socket by. Its Windows twin is
// win32/SocketHandle.h; the calls on it are SocketApi.h's.

namespace bootwell {

using SocketHandle = int;
inline constexpr SocketHandle NoSocket = -1;

}  // namespace bootwell
