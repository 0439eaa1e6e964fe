#pragma once

#include "app/texts/StringTable.h"

#include <optional>
#include <string>

namespace bootwell {

// The account that owns the file or folder, as the system names it
// ("bellwick"; on Windows "BUILTIN\Administrators"), or its number where it
// has no name; nothing when the system cannot tell. FileOwnerLinux.cpp and
// FileOwnerWin32.cpp hold the platform's side.
std::optional<std::string> FileOwner(const std::string& path);

// The string id of the sentence that names the way past a change this
// account was denied: what was denied, its owner, and that bootwell is to
// run as that account or as the platform's administrator (root).
extern const TextId AccessFixText;

// The string id of the line that refuses a folder or file of the backups
// that someone else may have written: by its mode, or its access list.
extern const TextId RefusedOpenText;
// And the one that refuses what a wizard run as root (elevated) would run
// or read first where someone else could replace it.
extern const TextId RefusedNotRootOnlyText;

}  // namespace bootwell
