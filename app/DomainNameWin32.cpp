/*
 * Converts text typed in the system's ANSI code page to wide text, asks IdnToAscii first for the
 * length and then for the IDNA form, and narrows the result to a std::string. It gives nothing
 * when a step fails or the result holds a character beyond ASCII.
 */
#include "app/DomainName.h"

#include <windows.h>

#include <string>

namespace bootwell {

namespace {

std::wstring Wide(std::string_view text)
{
    const int size = static_cast<int>(text.size());
    // With no buffer, this call only measures the length. An empty input measures 0 and yields an
    // empty wide string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace

// The name rules that follow apply to the ASCII form, as on Linux.
constexpr DWORD Rules = 0;

std::optional<std::string> IdnaAsciiForm(std::string_view typed)
{
    const std::wstring wide = Wide(typed);
    const int size = static_cast<int>(wide.size());
    const int length = IdnToAscii(Rules, wide.data(), size, nullptr, 0);
    // Empty text is refused here, because IdnToAscii cannot turn it into a name.
    if (wide.empty() || length <= 0) {
        return std::nullopt;
    }
    std::wstring ascii(static_cast<std::size_t>(length), L'\0');
    if (IdnToAscii(Rules, wide.data(), size, ascii.data(), length) != length) {
        return std::nullopt;
    }
    std::string narrow;
    for (const wchar_t c : ascii) {
        if (c >= 0x80) {
            return std::nullopt;
        }
        narrow += static_cast<char>(c);
    }
    return narrow;
}

}  // namespace bootwell
