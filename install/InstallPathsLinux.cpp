#include "install/InstallPaths.h"

#include <filesystem>
#include <system_error>

namespace bootwell {

namespace {
constexpr std::string_view OwnExecutableLink = "/proc/self/exe";
}  // namespace

const std::string_view InstallPaths::DefaultInstallDir = "/opt/bellwick/server";

std::optional<std::string> InstallPaths::ExecutablePath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink(OwnExecutableLink, error);
    if (error || path.empty()) {
        return std::nullopt;
    }
    return path.string();
}

}  // namespace bootwell
