#pragma once

#include "store/backups/RunUndo.h"

#include <string>
#include <string_view>

namespace bootwell {

// What --undo --json prints, one JSON object:
//   {"result", "run", "folder", "restored", "notRestored", "changed", "newest", "folderRemoved", "report"}
// "result" is a name of UndoResults() (Reasons.h); "run" the run's folder
// name, or null where there was none to take back; "folder" its path, or
// bootwell-backup's; "restored" and "notRestored" the files; "changed" the
// files changed since the run, or kept otherwise than the run kept them;
// "newest" the newest run's folder where a named run is not it;
// "folderRemoved" whether the run's folder is gone after a restore; the
// report the lines the text form prints, plain line ends.
std::string UndoJson(const UndoOutcome& undo, std::string_view report);

}  // namespace bootwell
