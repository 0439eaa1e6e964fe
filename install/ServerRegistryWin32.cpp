#include "install/ServerRegistry.h"

#include <windows.h>

#include <array>
#include <optional>
#include <vector>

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

std::optional<std::string> ReadFromView(const std::string& keyPath, const std::string& valueName, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const OpenKey key(opened);
    DWORD size = 0;
    if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // One byte more than asked for stays zero, so a value stored without
    // its terminator still ends. The value's type plays no part.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer.data()),
                         &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::string(buffer.data());
}

}  // namespace

std::string_view ServerRegistryLocation() { return ServerRegistryKey; }

std::string ReadServerRegistryValue(std::string_view location, std::string_view valueName)
{
    const std::string keyPath(location);
    const std::string name(valueName);
    for (const REGSAM view : Views) {
        if (std::optional<std::string> value = ReadFromView(keyPath, name, view)) {
            return *value;
        }
    }
    return {};
}

}  // namespace bootwell
