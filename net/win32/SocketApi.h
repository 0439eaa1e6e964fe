#pragma once

// The socket calls that code shared by both platforms makes, as Windows
// Sockets 2 spells them. Its Linux twin is linux/SocketApi.h; CMake puts
// the platform's folder on the include path.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include "SocketHandle.h"
#include "wide/win32/WideText.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace bootwell {

static_assert(std::is_same_v<SocketHandle, SOCKET> && NoSocket == INVALID_SOCKET);

// A non-blocking socket (IPv4 unless told otherwise) that no child process
// inherits; NoSocket on failure.
inline SocketHandle OpenSocket(int type, int family = AF_INET)
{
    const SOCKET handle = ::WSASocketA(family, type, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    u_long nonBlocking = 1;
    if (handle != INVALID_SOCKET && ::ioctlsocket(handle, static_cast<long>(FIONBIO), &nonBlocking) != 0) {
        ::closesocket(handle);
        return INVALID_SOCKET;
    }
    return handle;
}

inline int CloseSocket(SocketHandle handle) { return ::closesocket(handle); }

inline int SocketLength(std::size_t length) { return static_cast<int>(std::min<std::size_t>(length, INT_MAX)); }

inline long SendSome(SocketHandle handle, const char* data, std::size_t length)
{
    return ::send(handle, data, SocketLength(length), 0);
}

inline long ReceiveSome(SocketHandle handle, char* buffer, std::size_t capacity)
{
    return ::recv(handle, buffer, SocketLength(capacity), 0);
}

inline int PollSockets(pollfd* entries, std::size_t count, int timeoutMilliseconds)
{
    return ::WSAPoll(entries, static_cast<ULONG>(count), timeoutMilliseconds);
}

// Waits until the socket is readable (or writable); a connect that failed
// counts as ready, so that the next call reports it. Above 0 ready, 0 the
// time ran out, below 0 the wait itself failed. select, not WSAPoll: before
// Windows 10 2004 WSAPoll never reports a refused connect.
inline int WaitForSocket(SocketHandle handle, bool writable, int timeoutMilliseconds)
{
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(handle, &ready);
    FD_SET(handle, &failed);
    timeval limit{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000};
    return ::select(0, writable ? nullptr : &ready, writable ? &ready : nullptr, &failed,
                    timeoutMilliseconds < 0 ? nullptr : &limit);
}

// Why the last socket call failed.
inline int LastSocketError() { return ::WSAGetLastError(); }
inline bool IsInterrupted(int error) { return error == WSAEINTR; }
// The call would have to wait: try again when the socket is ready.
inline bool WouldBlock(int error) { return error == WSAEWOULDBLOCK; }
// A non-blocking connect goes on in the background.
inline bool ConnectInProgress(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
// Nothing listens at the address.
inline bool IsRefused(int error) { return error == WSAECONNREFUSED; }
inline constexpr int TimedOutError = WSAETIMEDOUT;
inline constexpr int NotConnectedError = WSAENOTCONN;

// The system's words for a socket (or any Windows) error, in UTF-8 as
// every text the program shows, without the full stop and line end it
// ends with.
inline std::string SocketErrorText(int error)
{
    std::array<wchar_t, 512> text{};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error),
                       0, text.data(), static_cast<DWORD>(text.size()), nullptr);
    std::string message = Utf8FromWide(std::wstring_view(text.data(), length));
    while (!message.empty() &&
           (message.back() == '\r' || message.back() == '\n' || message.back() == '.' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "Windows error " + std::to_string(error) : message;
}

// The result of a connect that went on in the background: 0 when it succeeded.
inline int PendingSocketError(SocketHandle handle)
{
    int error = 0;
    int length = sizeof error;
    return ::getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0
               ? error
               : ::WSAGetLastError();
}

}  // namespace bootwell
