#pragma once

#include "store/files/FileProblem.h"
#include "store/files/FolderLock.h"

#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

enum class UndoResult {
    Restored,        // every file the run wrote is back as it was (none, when it had changed none)
    NothingKept,     // no run's files are kept
    Unreadable,      // the backups cannot be read: Failed says why
    FilesChanged,    // a file is no longer what the run wrote: nothing restored
    BackupDamaged,   // the manifest or a kept file is not what the run made: nothing restored
    NotReplaceable,  // a file cannot be replaced now (Failed says which and why): nothing restored
    Untrusted,       // someone else may have written the backups (Failed says what): nothing restored
    RestoreFailed,   // a restore failed after others were made: Restored and NotRestored say which
    Held,            // another run or undo held the installation all the while: nothing read or restored
    // Of a run asked for by name:
    AlreadyUndone,  // undo took it back before (UndoneRuns): nothing to do
    NoSuchRun,      // none of that name is kept, nor was one taken back
    NotNewest,      // a newer run stands (Newest): nothing restored
    Count,          // counts those above, for the tables that word them
};

// A file, and why it could not be restored.
struct UndoFailure {
    std::string File;
    FileProblem Problem;
};

struct UndoOutcome {
    UndoResult Result = UndoResult::NothingKept;
    // The run's folder in bootwell-backup/, or bootwell-backup itself when
    // there is no run to take back.
    std::string Folder;
    // Folders that look like runs newer than it, but are none: passed over.
    std::vector<std::string> PassedOver;
    std::vector<std::string> Restored;
    std::vector<std::string> NotRestored;
    // FilesChanged: the files changed since the run; BackupDamaged: those
    // whose kept text is not what the manifest says, none when the manifest
    // itself is damaged.
    std::vector<std::string> Files;
    // Unreadable, NotReplaceable, Untrusted, RestoreFailed: which file and
    // why; for RestoreFailed no problem when another program wrote the file
    // between the check and the restore.
    UndoFailure Failed;
    // After a restore: the run's folder could not be removed, and why.
    FileProblem Leftover;
    // Held: who held the installation, as far as the system tells.
    LockHolder Holder;
    // NotNewest: the newest run's folder, which is to be taken back first.
    std::string Newest;
    // After a restore: the run could not be recorded as taken back
    // (UndoneRuns), and why; its folder is kept then, so that the run is
    // still found by its name.
    FileProblem Unrecorded;
};

// Takes back the newest run kept in the installation's bootwell-backup/,
// holding the installation all the while (InstallLock), so that no run or
// other undo changes it meanwhile.
// Only domain.cfg, userauth.cfg and system.cfg are restored, and only when
// every one the run wrote still holds, byte for byte, a text the run wrote
// there (a file that still holds its text from before the run was never
// written by it and is left alone; a missing one is put back, but never
// through a link). Nothing in bootwell-backup is read, and nothing
// restored, unless the trust rule trusts it (TrustRule.h). Before anything
// is written, each file is proved replaceable, and nothing is restored
// when one is not. Each is then given back the very file the run kept,
// given first the rights of the file it replaces (a missing one keeps its
// own), and moved into its place once more checked to be the file read.
// The run is then recorded as taken back (UndoneRuns) and its folder
// removed, so the next undo takes back the run before; a restore that
// fails half-way leaves it for another try, which passes over the files
// already restored.
UndoOutcome UndoLastRun(std::string_view installDir);
// The same of the run of that folder name, only where it is the newest
// kept: AlreadyUndone where undo took it back before, NoSuchRun where it
// neither stands nor was taken back, NotNewest where a newer one stands.
// The name must be a run's (BackupHistory::IsRunName).
UndoOutcome UndoNamedRun(std::string_view installDir, std::string_view run);

}  // namespace bootwell
