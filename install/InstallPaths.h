#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// How the platform names the server's files: its separator, the folder the
// server installs into by default, and where the running program lies.
// InstallPathsLinux.cpp and InstallPathsWin32.cpp give the answers.
struct InstallPaths {
    static const char Separator;
    static const std::string_view DefaultInstallDir;

    // The running executable's full path (GetModuleFileNameA on Windows);
    // nullopt when it cannot be had.
    static std::optional<std::string> ExecutablePath();
};

}  // namespace bootwell
