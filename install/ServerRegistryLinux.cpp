#include "install/ServerRegistry.h"

#include "store/files/RootOnlyPath.h"
#include "store/tables/ProfileFile.h"

#include <limits>

namespace bootwell {

std::string_view ServerRegistryLocation() { return "/etc/bellwick/registry.ini"; }

std::string ReadServerRegistryValue(std::string_view location, std::string_view valueName)
{
    // Values are paths and names; a path cut short would be a wrong path.
    return ReadProfileString(location, ServerRegistryKey, valueName, {}, std::numeric_limits<std::size_t>::max());
}

FileProblem ProveRegistryRootOnly(std::string_view location)
{
    const FileProblem problem = ProveOnlyRootCanReplace(std::string(location));
    return problem.Error == FileError::Missing ? FileProblem{} : problem;
}

}  // namespace bootwell
