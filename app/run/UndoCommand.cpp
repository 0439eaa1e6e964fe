#include "app/run/UndoCommand.h"

#include "app/host/ProgramConventions.h"
#include "app/host/StreamText.h"
#include "app/report/ReportLines.h"
#include "app/setup/AccessFix.h"
#include "app/setup/RunOutcome.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/RunUndo.h"
#include "text/ListText.h"

#include <string>
#include <vector>

namespace bootwell {

namespace {

void Say(std::FILE* stream, const std::string& line) { WriteLine(stream, line); }

// What the undo did, said; the exit code.
int SayUndone(const UndoOutcome& undo, std::string_view installDir, const DisplayTexts& texts, std::FILE* out,
              std::FILE* err)
{
    const auto tell = [err](const std::string& line) { Say(err, std::string(ProgramName) + ": " + line); };
    for (const std::string& folder : undo.PassedOver) {
        tell(texts.Format(TextId::UndoPassedOver, {folder}));
    }
    const std::string installFolder(installDir);
    const auto why = [&](const UndoFailure& failure) {
        if (!failure.Problem) {
            return texts.Format(TextId::UndoWrittenMeanwhile, {failure.File});
        }
        // It names what it refused itself.
        if (failure.Problem.Refused) {
            return RefusalLine(texts, *failure.Problem.Refused);
        }
        NotSavedFile file{failure.File, failure.Problem};
        file.Denied = DeniedAccessOf(installFolder, failure.File, failure.Problem);
        return NotSavedLine(texts, file);
    };
    // The system's reason, and where this account was denied, whom to run as.
    const auto reason = [&texts](const std::string& path, const FileProblem& problem) {
        std::string said = problem.SystemMessage();
        if (const DeniedAccess denied = DeniedAccessAt(path, NameOf(path), problem); denied.Known()) {
            said += ". " + AccessFixSentence(texts, denied);
        }
        return said;
    };
    const std::string_view folder = undo.Folder;
    switch (undo.Result) {
    case UndoResult::Restored:
        if (undo.Restored.empty()) {
            Say(out, texts.Format(TextId::UndoRunChangedNothing, {folder}));
        } else {
            Say(out, texts.Format(TextId::UndoRestored, {folder, CommaListed(undo.Restored)}));
        }
        if (undo.Leftover) {
            tell(texts.Format(TextId::UndoFolderKept, {folder, reason(undo.Folder, undo.Leftover)}));
        } else {
            Say(out, texts.LoadText(TextId::UndoFolderRemoved));
        }
        return ExitSucceeded;
    case UndoResult::Held:
        tell(InstallHeldLine(texts, installFolder, undo.Holder));
        break;
    case UndoResult::NothingKept:
        tell(texts.Format(TextId::UndoNothingKept, {folder}));
        break;
    case UndoResult::Unreadable: {
        // bootwell-backup itself, or the run's folder in it.
        const std::string unread =
            undo.Failed.File == BackupHistory::FolderName ? PathIn(installFolder, undo.Failed.File) : undo.Folder;
        tell(texts.Format(TextId::UndoCannotRead, {unread, reason(unread, undo.Failed.Problem)}));
        break;
    }
    case UndoResult::FilesChanged:
        tell(texts.Format(TextId::UndoFilesChanged, {folder, CommaListed(undo.Files)}));
        break;
    case UndoResult::BackupDamaged:
        tell(undo.Files.empty() ? texts.Format(TextId::UndoManifestDamaged, {folder})
                                : texts.Format(TextId::UndoNotAsKept, {folder, CommaListed(undo.Files)}));
        break;
    case UndoResult::NotReplaceable:
    case UndoResult::Untrusted:
        tell(texts.Format(TextId::UndoNothingRestored, {why(undo.Failed)}));
        break;
    case UndoResult::RestoreFailed: {
        if (!undo.Restored.empty()) {
            Say(out, texts.Format(TextId::UndoRestored, {folder, CommaListed(undo.Restored)}));
        }
        const std::string files = undo.NotRestored.size() > 1 ? CommaListed(undo.NotRestored) + "; " : std::string();
        tell(texts.Format(TextId::UndoNotRestored, {files, why(undo.Failed)}));
        // A file another program wrote meanwhile is no longer what the run
        // wrote: the next undo refuses to touch it, and so goes no further.
        if (undo.Failed.Problem) {
            tell(texts.Format(TextId::UndoTriesAgain, {folder}));
        } else {
            tell(texts.Format(TextId::UndoLeftAsWritten, {folder, undo.Failed.File}));
        }
        break;
    }
    }
    return ExitRunFailed;
}

}  // namespace

int RunUndoCommand(std::string_view installDir, const DisplayTexts& texts, std::FILE* out, std::FILE* err)
{
    const UndoOutcome undo = UndoLastRun(installDir);
    const int exitCode = SayUndone(undo, installDir, texts, out, err);
    if (Arrived(out, err, texts)) {
        return exitCode;
    }
    // The files are back all the same: a script that took the exit code of
    // "nothing restored" and tried again would take back the run before.
    if (undo.Result == UndoResult::Restored) {
        WriteLine(err, std::string(ProgramName) + ": " + texts.Format(TextId::UndoRestoredUnsaid, {undo.Folder}));
        return ExitUndoneUnsaid;
    }
    return ExitRunFailed;
}

}  // namespace bootwell
