#pragma once

#include "store/files/FileProblem.h"

#include <string>
#include <string_view>

namespace bootwell {

// The server's registry key, which the wizard only ever reads.
inline constexpr std::string_view ServerRegistryKey = "SOFTWARE\\Bellwick\\Server";

// Where the key is looked for on this platform: on Windows its path under
// HKEY_LOCAL_MACHINE; elsewhere the INI file that stands in for the
// registry (/etc/bellwick/registry.ini), whose section named like the key
// holds the values.
std::string_view ServerRegistryLocation();

// One string value of the key at `location` (as ServerRegistryLocation
// names it); "" when the key or the value cannot be read. On Windows a
// 64-bit wizard looks in the registry's 32-bit view first, where a 32-bit
// installer of the server writes its key, then in the 64-bit view.
std::string ReadServerRegistryValue(std::string_view location, std::string_view valueName);

// Whether nobody but root could have written the key at `location`: on
// Linux the INI file and the folders on the way to it
// (ProveOnlyRootCanReplace), where it exists at all; on Windows the key
// under HKEY_LOCAL_MACHINE, which only administrators may write.
FileProblem ProveRegistryRootOnly(std::string_view location);

}  // namespace bootwell
