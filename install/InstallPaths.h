#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// Where the platform has the server and the wizard: the folder the server
// installs into by default, and where the running program lies.
// InstallPathsLinux.cpp and InstallPathsWin32.cpp give the answers.
struct InstallPaths {
    static const std::string_view DefaultInstallDir;

    // The running executable's full path (GetModuleFileNameW on Windows, in UTF-8);
    // nullopt when it cannot be had.
    static std::optional<std::string> ExecutablePath();
};

}  // namespace bootwell
