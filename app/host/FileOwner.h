#pragma once

#include "app/texts/StringTable.h"

#include <optional>
#include <string>
#include <string_view>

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
// The same where the owner is the administrator (root) itself, for whom
// "that account or root" would name one account twice.
extern const TextId AccessFixAdministratorText;
// Whether the account, as FileOwner names it, is the platform's
// administrator: root; on Windows SYSTEM or Administrators.
bool IsAdministratorAccount(std::string_view account);

// The string id of the line that refuses a folder or file of the backups
// that someone else may have written: by its mode, or its access list.
extern const TextId RefusedOpenText;
// The same of bootwell-backup or what it holds, which is not to be removed.
extern const TextId RefusedBackupsOpenText;
// And the one that refuses what a wizard run as root (elevated) would run
// or read first where someone else could replace it.
extern const TextId RefusedNotRootOnlyText;

}  // namespace bootwell
