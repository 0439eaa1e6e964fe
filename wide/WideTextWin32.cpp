#include "wide/win32/WideText.h"

#include "wide/LongPath.h"
#include "wide/Utf16.h"

namespace bootwell {

// wchar_t is Windows' UTF-16 unit: the same bits as char16_t.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace {

std::wstring Wide(std::u16string_view utf16) { return {utf16.begin(), utf16.end()}; }

std::u16string_view Utf16(std::wstring_view wide)
{
    return {reinterpret_cast<const char16_t*>(wide.data()), wide.size()};
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) { return Wide(Utf16FromUtf8(utf8)); }

std::string Utf8FromWide(std::wstring_view wide) { return Utf8FromUtf16(Utf16(wide)); }

std::wstring SystemPath(std::string_view utf8)
{
    const std::wstring path = WideFromUtf8(utf8);
    if (path.empty() || path.find(L'\0') != std::wstring::npos) {
        return {};
    }
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        return path;  // the call itself says why it cannot take it
    }
    full.resize(length);
    return Wide(LongPathForm(Utf16(full)));
}

std::string Utf8FromSystemPath(std::wstring_view path) { return Utf8FromUtf16(ShownPathForm(Utf16(path))); }

std::string CodePageFromUtf8(UINT codePage, std::string_view utf8)
{
    const std::wstring wide = WideFromUtf8(utf8);
    if (wide.empty()) {
        return {};
    }
    // No "best fit": a character the page lacks is '?', not a look-alike
    // that reads as something else (an Omega as "O"). A few pages (UTF-8 among
    // them) take no flags at all.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int size = static_cast<int>(wide.size());
    int needed = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed == 0) {
        flags = 0;
        needed = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
    }
    std::string text(static_cast<std::size_t>(needed), '\0');
    text.resize(static_cast<std::size_t>(WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(),
                                                             static_cast<int>(text.size()), nullptr, nullptr)));
    return text;
}

std::string Utf8FromCodePage(UINT codePage, std::string_view bytes)
{
    if (bytes.empty()) {
        return {};
    }
    const int size = static_cast<int>(bytes.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0)),
                      L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), static_cast<int>(wide.size()))));
    return Utf8FromWide(wide);
}

}  // namespace bootwell
