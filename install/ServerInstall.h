#pragma once

#include "store/tables/PrimaryDomain.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// How the installation's folder was found: named on the command line
// (--install-dir), the wizard's own folder where it holds the server's
// files, the server's registry (ProgPath), or the default folder.
enum class InstallFound { Named, Executable, Registry, Default, Count };

// The installation's folder and how it was found.
struct InstallPlace {
    std::string Dir;  // ends with the platform's separator
    InstallFound Found = InstallFound::Default;
};

// Where and how the server is installed, gathered once at start-up.
struct InstallContext {
    std::string InstallDir;  // ends with the platform's separator
    std::string HostName;
    std::string HostAddress;   // dotted IPv4
    std::string LanguageName;  // base name of the language file
    // As the installation's domain.cfg names it.
    PrimaryDomain Primary;
    InstallFound Found = InstallFound::Default;
};

// The places Locate asks. Tests replace them so that no answer depends on
// the machine the tests run on.
struct LocateSources {
    // The folder the command line names (--install-dir), which is asked
    // before anything else.
    std::optional<std::string> Named;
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
    // Only where the installation is: the folder named; else the folder of
    // the wizard's executable where it holds one of the server's files;
    // else ProgPath of the server's registry; else the default folder.
    static InstallPlace Find(const LocateSources& sources);
    // The rest, for the installation at `place`, which Find found.
    static InstallContext LocateAt(const InstallPlace& place, const LocateSources& sources);
};

}  // namespace bootwell
