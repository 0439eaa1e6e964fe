#include "app/UndoCommand.h"

#include "app/SetupRun.h"
#include "app/Unattended.h"
#include "store/RunUndo.h"

#include <string>
#include <vector>

namespace bootwell {

namespace {

std::string Listed(const std::vector<std::string>& files)
{
    std::string list;
    for (const std::string& file : files) {
        list += list.empty() ? file : ", " + file;
    }
    return list;
}

void Say(std::FILE* stream, const std::string& line) { std::fprintf(stream, "%s\n", line.c_str()); }

}  // namespace

int RunUndoCommand(std::string_view installDir, const DisplayTexts& texts, std::FILE* out, std::FILE* err)
{
    const UndoOutcome undo = UndoLastRun(installDir);
    switch (undo.Result) {
    case UndoResult::Restored:
        Say(out, "Restored from " + undo.Folder + ": " + Listed(undo.Restored));
        Say(out, "That backup is removed; another --undo takes back the run before it.");
        return ExitSucceeded;
    case UndoResult::NothingKept:
        Say(err, "bootwell: nothing to take back: " + undo.Folder + " keeps no run");
        break;
    case UndoResult::FilesChanged:
        Say(err, "bootwell: nothing restored: changed since the run of " + undo.Folder + ": " + Listed(undo.Files));
        break;
    case UndoResult::BackupDamaged:
        Say(err, undo.Files.empty()
                     ? "bootwell: nothing restored: the manifest of " + undo.Folder + " is missing or damaged"
                     : "bootwell: nothing restored: not as that run kept them in " + undo.Folder + ": " +
                           Listed(undo.Files));
        break;
    case UndoResult::RestoreFailed: {
        const auto& [file, problem] = undo.Failed;
        if (!undo.Restored.empty()) {
            Say(out, "Restored from " + undo.Folder + ": " + Listed(undo.Restored));
        }
        const std::string why = problem ? NotSavedLine(texts, {file, problem})
                                        : file + ": written by another program while it was being restored.";
        Say(err, "bootwell: not restored: " + why);
        Say(err, "bootwell: " + undo.Folder + " keeps what is still to be restored; --undo tries again");
        break;
    }
    }
    return ExitRunFailed;
}

}  // namespace bootwell
