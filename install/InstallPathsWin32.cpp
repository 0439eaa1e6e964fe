#include "install/InstallPaths.h"

#include "wide/win32/WideText.h"

#include <windows.h>

#include <string>

namespace bootwell {

namespace {
// The longest path the system accepts, in characters.
constexpr DWORD LongestWindowsPath = 32768;
}  // namespace

const std::string_view InstallPaths::DefaultInstallDir = "C:\\Program Files\\Bellwick\\server";

std::optional<std::string> InstallPaths::ExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) {
            return std::nullopt;
        }
        // A full buffer means the name was cut: a cut path is a wrong path,
        // so ask again with more room.
        if (length < size) {
            buffer.resize(length);
            return Utf8FromSystemPath(buffer);
        }
        if (size >= LongestWindowsPath) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(size) * 2);
    }
}

}  // namespace bootwell
