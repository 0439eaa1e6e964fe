#pragma once

#include "store/tables/PrimaryDomain.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// Where and how the server is installed, gathered once at start-up.
struct InstallContext {
    std::string InstallDir;  // ends with the platform's separator
    std::string HostName;
    std::string HostAddress;   // dotted IPv4
    std::string LanguageName;  // base name of the language file
    // As the installation's domain.cfg names it.
    PrimaryDomain Primary;
};

// The places Locate asks. Tests replace them so that no answer depends on
// the machine the tests run on.
struct LocateSources {
    // The running executable's full path; nullopt when it cannot be had.
    std::function<std::optional<std::string>()> ExecutablePath;
    // The local host's name; nullopt when the call fails.
    std::function<std::optional<std::string>()> HostName;
    // The first IPv4 address of a name, in network byte order; nullopt
    // when the name does not resolve.
    std::function<std::optional<uint32_t>(std::string_view)> ResolveHost;
    // Where the server's registry key is (see ServerRegistryLocation).
    std::string Registry;

    static LocateSources System();
};

class ServerInstall {
public:
    static constexpr std::string_view DefaultLanguage = "english";
    static constexpr std::string_view FallbackHostName = "localhost";

    // Never fails: every value has its fallback.
    static InstallContext Locate(const LocateSources& sources = LocateSources::System());
};

}  // namespace bootwell
