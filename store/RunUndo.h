#pragma once

#include "store/FileProblem.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bootwell {

enum class UndoResult {
    Restored,       // every file of the run is back as it was before it
    NothingKept,    // no run's files are kept
    FilesChanged,   // a file is no longer what the run wrote: nothing restored
    BackupDamaged,  // the manifest or a copy is not what the run kept: nothing restored
    RestoreFailed,  // a file could not be restored; the ones before it were
};

struct UndoOutcome {
    UndoResult Result = UndoResult::NothingKept;
    // The run's folder in bootwell-backup/.
    std::string Folder;
    std::vector<std::string> Restored;
    // FilesChanged: the files changed since the run; BackupDamaged: the
    // copies that are not what the manifest says, or none when the
    // manifest itself is.
    std::vector<std::string> Files;
    // RestoreFailed: the file that could not be restored, and why; no
    // problem when it was written anew between the check and the restore.
    std::pair<std::string, FileProblem> Failed;
};

// Takes back the newest run kept in the installation's bootwell-backup/:
// only when every file it changed still holds, byte for byte, what it
// wrote, each is given its old text back through a save that checks once
// more that it is still that file and keeps its owner, mode and access
// list. The run's folder is removed afterwards, so the next undo takes back
// the run before. Should a restore fail half-way, the manifest keeps only
// the files still to be restored, for another try.
UndoOutcome UndoLastRun(std::string_view installDir);

}  // namespace bootwell
