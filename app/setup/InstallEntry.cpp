/*
 * Finds the installation and enters it as its owner. When run as root, it first refuses if the
 * program or the registry file could be replaced by another account. The constructor stops at the
 * first refusal, leaving context_ as default-built, so callers must check Refused() before using
 * Context().
 */
#include "app/setup/InstallEntry.h"

#include "install/ServerRegistry.h"
#include "store/files/PlatformFolder.h"
#include "store/files/RootOnlyPath.h"

namespace bootwell {

InstallEntry::InstallEntry(const std::optional<std::string>& named, const LocateSources& sources)
{
    // As root, a refusal returns before the installation is even looked for.
    if (OwnerIdentity::RunsAsRoot() && (refused_ = ProveRootOnly(sources))) {
        return;
    }
    LocateSources asked = sources;
    asked.Named = named;
    const InstallPlace place = ServerInstall::Find(asked);
    // A folder that cannot be opened is entered as this account: what
    // follows finds no server there.
    FileProblem unopened;
    const PlatformFolder install = PlatformFolder::Open(place.Dir, unopened);
    FileProblem refused;
    std::string owner;
    // identity_ is kept for this object's life. The owner this call names is reported only if the
    // identity is refused.
    identity_ = OwnerIdentity::Of(install, refused, owner);
    if (refused) {
        refused_ = EntryRefusal{EntryRefusal::Why::Identity, refused, install.Path(), owner};
        return;
    }
    context_ = ServerInstall::LocateAt(place, asked);
}

std::optional<EntryRefusal> InstallEntry::ProveRootOnly(const LocateSources& sources) const
{
    // With no executable-path source, or one that finds no path, only the registry is proved.
    if (sources.ExecutablePath) {
        if (const std::optional<std::string> program = sources.ExecutablePath()) {
            if (FileProblem problem = ProveOnlyRootCanReplace(*program)) {
                return EntryRefusal{EntryRefusal::Why::Executable, std::move(problem), *program, {}};
            }
        }
    }
    if (FileProblem problem = ProveRegistryRootOnly(sources.Registry)) {
        return EntryRefusal{EntryRefusal::Why::Registry, std::move(problem), sources.Registry, {}};
    }
    return std::nullopt;
}

}  // namespace bootwell
