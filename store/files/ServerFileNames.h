#pragma once

#include <array>
#include <string_view>

namespace bootwell {

// The server's three files that a run changes, keeps beside its backup and
// undo restores, by their names in the installation folder. Only the names:
// what they hold is for the tables and the installation above.
inline constexpr std::string_view DomainFileName = "domain.cfg";
inline constexpr std::string_view MailboxFileName = "userauth.cfg";
inline constexpr std::string_view SystemFileName = "system.cfg";
// In the order a run changes them, as messages name them.
inline constexpr std::array<std::string_view, 3> ServerFileNames = {DomainFileName, MailboxFileName, SystemFileName};
// The wizard's own folder in the installation: the runs' backups, and the
// lock of a run or undo (InstallLock).
inline constexpr std::string_view BackupFolderName = "bootwell-backup";

}  // namespace bootwell
