/*
 * Carries out the undo command. It calls UndoLastRun on the installation folder, then turns the
 * outcome into lines on `out` and `err` and an exit code. Folders passed over are named first.
 * Failure reasons reuse NotSavedLine and the access-fix sentence, so they read like a run's report
 * and say whom to run as where access was denied. Only a Restored result returns ExitSucceeded;
 * every other result falls through to ExitRunFailed, including RestoreFailed after some files were
 * restored.
 */
#include "app/UndoCommand.h"

#include "app/AccessFix.h"
#include "app/SetupRun.h"
#include "app/Unattended.h"
#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/RunUndo.h"

#include <string>
#include <vector>

namespace bootwell {

namespace {

// Joins with ", " and no trailing separator: {"a", "b"} gives "a, b", and an empty list gives "".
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
    for (const std::string& folder : undo.PassedOver) {
        Say(err, "bootwell: passed over " + folder + ": no run of bootwell (it holds no manifest of bootwell's)");
    }
    const std::string installFolder(installDir);
    // A failure with no problem stands for a file another program wrote during the restore. Any
    // other failure is worded as the report words an unsaved file, with its owner looked up under
    // the installation folder.
    const auto why = [&](const UndoFailure& failure) {
        if (!failure.Problem) {
            return failure.File + ": written by another program while it was being restored.";
        }
        NotSavedFile file{failure.File, failure.Problem};
        file.Denied = DeniedAccessOf(installFolder, failure.File, failure.Problem);
        return NotSavedLine(texts, file);
    };
    // The system's reason, and where this account was denied, whom to run as.
    const auto reason = [&texts](const std::string& path, const FileProblem& problem) {
        // The system's message comes first; the denied access is looked up at the path itself, and
        // its file name is passed separately for the sentence.
        std::string said = problem.SystemMessage();
        if (const DeniedAccess denied = DeniedAccessAt(path, NameOf(path), problem); denied.Known()) {
            said += ". " + AccessFixSentence(texts, denied);
        }
        return said;
    };
    switch (undo.Result) {
    case UndoResult::Restored:
        // A kept run that ended before it changed any file has nothing to restore, yet still
        // counts as a successful undo.
        if (undo.Restored.empty()) {
            Say(out, "Nothing to restore from " + undo.Folder + ": that run changed no file before it ended.");
        } else {
            Say(out, "Restored from " + undo.Folder + ": " + Listed(undo.Restored));
        }
        // If the backup folder cannot be removed, the restore still succeeds, but the failure is
        // reported on `err` with its reason.
        if (undo.Leftover) {
            Say(err, "bootwell: " + undo.Folder + " could not be removed: " + reason(undo.Folder, undo.Leftover));
        } else {
            Say(out, "That backup is removed; another --undo takes back the run before it.");
        }
        return ExitSucceeded;
    case UndoResult::NothingKept:
        Say(err, "bootwell: nothing to take back: " + undo.Folder + " keeps no run");
        break;
    case UndoResult::Unreadable: {
        // bootwell-backup itself, or the run's folder in it.
        const std::string unread =
            undo.Failed.File == BackupHistory::FolderName ? PathIn(installFolder, undo.Failed.File) : undo.Folder;
        // When the failed name is the backup history folder itself, its full path under the
        // installation folder is shown; otherwise the run's own folder is shown.
        Say(err, "bootwell: cannot read " + unread + ": " + reason(unread, undo.Failed.Problem));
        break;
    }
    case UndoResult::FilesChanged:
        Say(err, "bootwell: nothing restored: changed since the run of " + undo.Folder + ": " + Listed(undo.Files));
        break;
    case UndoResult::BackupDamaged:
        Say(err, undo.Files.empty() ? "bootwell: nothing restored: the manifest of " + undo.Folder + " is damaged"
                                    : "bootwell: nothing restored: not as that run kept them in " + undo.Folder + ": " +
                                          Listed(undo.Files));
        break;
    case UndoResult::NotReplaceable:
        Say(err, "bootwell: nothing restored: " + why(undo.Failed));
        break;
    case UndoResult::RestoreFailed:
        if (!undo.Restored.empty()) {
            Say(out, "Restored from " + undo.Folder + ": " + Listed(undo.Restored));
        }
        // The full list appears only when more than one file was left unrestored; with a single
        // file, the reason from `why` already names it.
        Say(err, "bootwell: not restored: " +
                     (undo.NotRestored.size() > 1 ? Listed(undo.NotRestored) + "; " : std::string()) +
                     why(undo.Failed));
        // The folder is kept, so a later --undo takes up the same run again.
        Say(err, "bootwell: " + undo.Folder + " keeps what is still to be restored; --undo tries again");
        break;
    }
    // Every result except Restored, which returns above, breaks out of the switch to here.
    return ExitRunFailed;
}

}  // namespace bootwell
