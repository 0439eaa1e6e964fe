#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace bootwell {

// Windows hands typed text over in UTF-16 (the wide command line, a box
// read with the W functions); the form check takes UTF-8, and the program
// shows its texts in the system's code page.

inline std::wstring WideFromUtf8(std::string_view utf8)
{
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

// In CP_UTF8 a lone surrogate, which no UTF-8 can hold, becomes U+FFFD; in
// a code page a character it lacks becomes '?'.
inline std::string NarrowFromWide(UINT codePage, std::wstring_view wide)
{
    const int size = static_cast<int>(wide.size());
    std::string narrow(
        static_cast<std::size_t>(WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, narrow.data(), static_cast<int>(narrow.size()), nullptr,
                        nullptr);
    return narrow;
}

inline std::string Utf8FromWide(std::wstring_view wide) { return NarrowFromWide(CP_UTF8, wide); }

}  // namespace bootwell
