#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

class DisplayTexts;

// What --undo was asked: a run by its folder's name (or that folder's path
// in this installation's bootwell-backup), and whether in JSON.
struct UndoRequest {
    std::optional<std::string> Run;
    bool Json = false;
};

// bootwell --undo: takes back the newest run kept in the installation's
// bootwell-backup/ (UndoLastRun; UndoNamedRun for a run asked by name) and
// says what it did, on `out` when it restored the files, on `err` when it
// did not; with Json, one object on `out` instead (UndoJson.h). The exit
// code is the result's (UndoResults in Reasons.h): 0 restored, or the run
// named taken back before; ExitNoSuchRun where no run of that name was
// kept; ExitUsage for a name that is no run's; 1 for everything else that
// restored nothing; ExitUndoneUnsaid where the files were restored but
// `out` could not take the lines that say so.
int RunUndoCommand(std::string_view installDir, const DisplayTexts& texts, std::FILE* out, std::FILE* err,
                   const UndoRequest& request = {});

}  // namespace bootwell
