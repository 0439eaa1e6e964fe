#pragma once

#include "store/files/FileProblem.h"

#include <string>

namespace bootwell {

// Whether nobody but root (on Windows SYSTEM, Administrators and the
// installer's TrustedInstaller) can have put the file at `path` in its
// place or changed it since. A wizard run as root or elevated runs its own
// program and reads the server's registry file: whoever could replace
// either could have root run their code, or point it at any folder.
//
// On Linux the file and every folder and link on the way to it are root's,
// and none may be written by anyone else, except a sticky folder (/tmp),
// where nobody else may rename or remove what root put there. On Windows
// the file's folder may be owned and written by nobody but them and the
// account the wizard runs as.
//
// Nothing when so; Missing where the path leads nowhere (a file that is
// not there has nothing to replace); else Untrusted, whose refusal
// (NotRootOnly) names the first name on the way that fails.
FileProblem ProveOnlyRootCanReplace(const std::string& path);

// Whether root (on Windows SYSTEM or Administrators) owns the file the path
// names, its links followed; false where it cannot be told.
bool OwnedByRoot(const std::string& path);

}  // namespace bootwell
