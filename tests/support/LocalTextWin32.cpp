/*
 * Converts UTF-8 to the system ANSI code page by way of UTF-16. Each of the two passes first asks
 * for the size with a null buffer, then fills a string of exactly that size.
 */
#include "tests/support/LocalText.h"

#include <windows.h>

namespace bootwell::test {

std::string LocalText(std::string_view utf8)
{
    // Giving explicit lengths means no terminating null is counted or written; empty input gives
    // sizes of 0 and an empty string.
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    const int wideSize = static_cast<int>(wide.size());
    std::string local(
        static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), wideSize, local.data(), static_cast<int>(local.size()), nullptr,
                        nullptr);
    return local;
}

}  // namespace bootwell::test
