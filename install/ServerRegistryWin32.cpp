#include "install/ServerRegistry.h"

#include "wide/win32/WideText.h"

#include <windows.h>

#include <array>
#include <optional>
#include <string>

namespace bootwell {

namespace {

// The 32-bit view first: a 32-bit installer of the server writes its key
// there (Wow6432Node), and a 64-bit program would not see it otherwise.
constexpr std::array<REGSAM, 2> Views{KEY_WOW64_32KEY, KEY_WOW64_64KEY};

class OpenKey {
public:
    explicit OpenKey(HKEY key) : key_(key) {}
    ~OpenKey() { RegCloseKey(key_); }

    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY Get() const { return key_; }

private:
    HKEY key_;
};

// The value as UTF-16 text, which the wide call gives whatever the
// system's code page: a folder named in Greek arrives whole.
std::optional<std::string> ReadFromView(const std::wstring& keyPath, const std::wstring& valueName, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const OpenKey key(opened);
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // One character more than asked for stays zero, so a value stored
    // without its terminator (or of an odd number of bytes) still ends. The
    // value's type plays no part.
    std::wstring buffer(static_cast<std::size_t>(size) / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer.data()),
                         &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return Utf8FromWide(buffer.c_str());
}

}  // namespace

std::string_view ServerRegistryLocation() { return ServerRegistryKey; }

std::string ReadServerRegistryValue(std::string_view location, std::string_view valueName)
{
    const std::wstring keyPath = WideFromUtf8(location);
    const std::wstring name = WideFromUtf8(valueName);
    for (const REGSAM view : Views) {
        if (std::optional<std::string> value = ReadFromView(keyPath, name, view)) {
            return *value;
        }
    }
    return {};
}

FileProblem ProveRegistryRootOnly(std::string_view /*location*/) { return {}; }

}  // namespace bootwell
