#pragma once

#include <cstdio>
#include <string_view>

namespace bootwell {

class DisplayTexts;

// bootwell --undo: takes back the newest run kept in the installation's
// bootwell-backup/ (UndoLastRun) and says what it did, on `out` when it
// restored the files, on `err` when it did not. The exit code: 0 restored,
// 1 nothing to take back, a file changed since that run, a damaged backup,
// a backup or link someone else may have planted, a restore that failed, or
// another run or undo that held the installation; ExitUndoneUnsaid where
// the files were restored but `out` could not take the lines that say so.
int RunUndoCommand(std::string_view installDir, const DisplayTexts& texts, std::FILE* out, std::FILE* err);

}  // namespace bootwell
