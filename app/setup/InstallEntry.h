#pragma once

#include "install/ServerInstall.h"
#include "store/files/FileProblem.h"
#include "store/files/OwnerIdentity.h"

#include <optional>
#include <string>

namespace bootwell {

// Why a wizard run as root works on no installation at all.
struct EntryRefusal {
    enum class Why {
        Executable,  // another account could replace the wizard's own program
        Registry,    // or the server's registry file, which names the installation
        Identity,    // the system would not let it act as the installation's owner
    };
    Why Is = Why::Executable;
    // Executable, Registry: the refusal (NotRootOnly) or the system's
    // reason; Identity: the system's reason.
    FileProblem Problem;
    // Identity: the installation's folder and its owner; Executable and
    // Registry: the path judged.
    std::string Folder;
    std::string Owner;
};

// What every command starts from: the installation found, and entered as
// its owner would (OwnerIdentity) for as long as this lives. Run as root
// (on Windows elevated), it first proves that nobody else could have
// replaced the program that runs or the registry file that names the
// installation, since every other rule would be moot: before it reads
// anything else, it refuses where someone could.
class InstallEntry {
public:
    explicit InstallEntry(const std::optional<std::string>& named,
                          const LocateSources& sources = LocateSources::System());

    // Where this is set, nothing else may be read or done.
    const std::optional<EntryRefusal>& Refused() const { return refused_; }
    const InstallContext& Context() const { return context_; }

private:
    std::optional<EntryRefusal> ProveRootOnly(const LocateSources& sources) const;

    OwnerIdentity identity_;
    InstallContext context_;
    std::optional<EntryRefusal> refused_;
};

}  // namespace bootwell
