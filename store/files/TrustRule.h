#pragma once

#include "store/files/FileProblem.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TargetFile.h"

#include <memory>
#include <string>
#include <string_view>

namespace bootwell {

// Whom the wizard trusts with what it keeps of the installation's files:
// root (on Windows SYSTEM and Administrators), the installation folder's
// owner, and the account it runs as, which could have written anything
// there itself. What is kept there is put back by undo, so whoever else
// could write it could have a wizard running as root put their text in
// place of the server's files. A folder of the backups or a manifest is
// trusted when one of them owns it and nobody else may write it; a kept
// file, reached through trusted folders without following a link, when no
// other hard link lets anyone else change it. Everything is asked of the
// handle already open, so that nothing can be swapped in between.
class TrustRule {
public:
    // Trusts nobody but root (on Windows SYSTEM and Administrators).
    TrustRule();

    // The rule of the installation whose folder is held open.
    static TrustRule Of(const PlatformFolder& install, FileProblem& problem);

    // Untrusted, saying what and why, unless nobody but the trusted can
    // have written the folder or file; another problem when it cannot be told.
    FileProblem Judge(const PlatformFolder& folder) const;
    FileProblem Judge(const PlatformFile& file, const std::string& path) const;
    // A kept file: its owner and rights are the configuration file's and
    // are not judged, only that it has no other hard link.
    FileProblem JudgeKept(const PlatformFile& file, const std::string& path) const;

    // Whether undo may put a file back from `run`, the run's folder: where
    // root (on Windows SYSTEM or Administrators) owns it, always; else only
    // where that folder's owner could write the file itself (it owns it, or
    // its rights grant it), or, where there is none, add it to its folder.
    // Whoever owns the folder could have put any text there for root to
    // restore. RestoreTarget otherwise.
    FileProblem JudgeRestore(const PlatformFolder& run, const TargetFile& target) const;
    // Whether root (on Windows SYSTEM or Administrators) owns the folder:
    // only then does undo put a kept file itself in place, never a copy,
    // since nobody else may hold it open to write it afterwards.
    static bool OwnedByRoot(const PlatformFolder& folder);

    // A new folder that only the trusted may enter and write, given to the
    // installation's owner, so that the owner's own later runs may use it
    // too; opened, as OpenFolder opens it.
    PlatformFolder MakeFolder(const PlatformFolder& parent, std::string_view name, FileProblem& problem) const;
    // Gives a new file of this account's to the installation's owner, as
    // MakeFolder gives folders (on Windows it takes its folder's access list).
    FileProblem HandOver(const PlatformFile& file) const;

private:
    struct State;  // TrustRuleLinux.cpp, TrustRuleWin32.cpp
    explicit TrustRule(std::shared_ptr<const State> state) : state_(std::move(state)) {}

    // The platform's side: the owner and who may write the open folder or
    // file; a new folder of this account's that only the trusted may
    // enter; an entry given to the installation's owner.
    FileProblem JudgeOwnerAndWriters(PlatformFile::Native native, const std::string& path) const;
    FileProblem MakePrivateFolder(const PlatformFolder& parent, std::string_view name) const;
    FileProblem HandOver(PlatformFile::Native native) const;

    std::shared_ptr<const State> state_;
};

}  // namespace bootwell
