#include "app/run/UndoCommand.h"

#include "app/host/ProgramConventions.h"
#include "app/host/StreamText.h"
#include "app/report/Reasons.h"
#include "app/report/ReportLines.h"
#include "app/report/UndoJson.h"
#include "app/setup/AccessFix.h"
#include "app/setup/RunOutcome.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/BackupManifest.h"
#include "store/backups/RunUndo.h"
#include "text/ListText.h"

#include <algorithm>
#include <optional>

#include <string>
#include <vector>

namespace bootwell {

namespace {

// A line of what undo said: on standard output where it says what was
// restored, else on standard error after the program's name.
struct SaidLine {
    bool Error = false;
    std::string Text;
};
using Said = std::vector<SaidLine>;

// Where the kept files are, and how to compare one with the installation's.
std::string KeptFilesLine(const DisplayTexts& texts, const UndoOutcome& undo, std::string_view installDir)
{
    const std::vector<std::string>& named = undo.Files.empty() ? undo.NotRestored : undo.Files;
    const std::string file = !named.empty() ? named.front() : undo.Failed.File;
    return texts.Format(TextId::UndoKeptFiles,
                        {undo.Folder, PathIn(undo.Folder, file), PathIn(std::string(installDir), file)});
}

// Whether a refusal leaves a run's kept files to compare with the
// installation's: a server file it named, in a run's folder that stands.
bool KeepsFilesToCompare(const UndoOutcome& undo)
{
    switch (undo.Result) {
    case UndoResult::FilesChanged:
        return true;
    case UndoResult::NotReplaceable:
    case UndoResult::RestoreFailed:
        // What the trust rule refused (a link planted in a file's place)
        // is no file to compare.
        return !undo.Failed.Problem.Refused &&
               std::find(KeptFileNames.begin(), KeptFileNames.end(), undo.Failed.File) != KeptFileNames.end();
    default:
        return false;
    }
}

// What the undo did, in lines.
Said SayUndone(const UndoOutcome& undo, std::string_view installDir, const DisplayTexts& texts)
{
    Said said;
    const auto say = [&said](std::string line) { said.push_back({false, std::move(line)}); };
    const auto tell = [&said](std::string line) { said.push_back({true, std::move(line)}); };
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
        std::string text = problem.SystemMessage();
        if (const DeniedAccess denied = DeniedAccessAt(path, NameOf(path), problem); denied.Known()) {
            text += ". " + AccessFixSentence(texts, denied);
        }
        return text;
    };
    const std::string_view folder = undo.Folder;
    switch (undo.Result) {
    case UndoResult::Restored:
        if (undo.Restored.empty()) {
            say(texts.Format(TextId::UndoRunChangedNothing, {folder}));
        } else {
            say(texts.Format(TextId::UndoRestored, {folder, CommaListed(undo.Restored)}));
        }
        if (undo.Leftover) {
            tell(texts.Format(TextId::UndoFolderKept, {folder, reason(undo.Folder, undo.Leftover)}));
        } else {
            say(texts.LoadText(TextId::UndoFolderRemoved));
        }
        break;
    case UndoResult::AlreadyUndone:
        say(texts.Format(TextId::UndoAlreadyUndone, {folder}));
        break;
    case UndoResult::NoSuchRun:
        tell(texts.Format(TextId::UndoNoSuchRun, {folder}));
        break;
    case UndoResult::NotNewest:
        tell(texts.Format(TextId::UndoNotNewest, {folder, undo.Newest}));
        break;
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
            say(texts.Format(TextId::UndoRestored, {folder, CommaListed(undo.Restored)}));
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
    case UndoResult::Count:
        break;
    }
    if (KeepsFilesToCompare(undo)) {
        tell(KeptFilesLine(texts, undo, installDir));
    }
    return said;
}

void Write(const Said& said, std::FILE* out, std::FILE* err)
{
    for (const SaidLine& line : said) {
        if (line.Error) {
            WriteLine(err, std::string(ProgramName) + ": " + line.Text);
        } else {
            WriteLine(out, line.Text);
        }
    }
}

std::string Joined(const Said& said)
{
    std::string report;
    for (const SaidLine& line : said) {
        report.append(line.Text).append("\n");
    }
    return report;
}

// The run's name as --undo was given it: the name of its folder, or that
// folder's path as the report gives it; nothing where it is neither.
std::optional<std::string> RunNameOf(std::string_view given, std::string_view installDir)
{
    const std::string name = NameOf(std::string(given));
    if (!BackupHistory::IsRunName(name)) {
        return std::nullopt;
    }
    if (name != given && PathIn(BackupHistory(installDir).Root(), name) != given) {
        return std::nullopt;
    }
    return name;
}

}  // namespace

int RunUndoCommand(std::string_view installDir, const DisplayTexts& texts, std::FILE* out, std::FILE* err,
                   const UndoRequest& request)
{
    std::optional<std::string> run;
    if (request.Run && !(run = RunNameOf(*request.Run, installDir))) {
        WriteLine(err, std::string(ProgramName) + ": " + texts.Format(TextId::UndoRunNameWrong, {*request.Run}));
        return ExitUsage;
    }
    const UndoOutcome undo = run ? UndoNamedRun(installDir, *run) : UndoLastRun(installDir);
    const Said said = SayUndone(undo, installDir, texts);
    if (request.Json) {
        WriteUtf8(out, UndoJson(undo, Joined(said)));
    } else {
        Write(said, out, err);
    }
    const int exitCode = RowOf(UndoResults(), undo.Result).ExitCode;
    if (Arrived(out, err, texts)) {
        return exitCode;
    }
    // The files are back all the same: a script that took the exit code of
    // "nothing restored" and tried again would take back the run before.
    if (undo.Result == UndoResult::Restored) {
        WriteLine(err, std::string(ProgramName) + ": " + texts.Format(TextId::UndoRestoredUnsaid, {undo.Folder}));
        return ExitUndoneUnsaid;
    }
    return exitCode == ExitSucceeded ? ExitRunFailed : exitCode;
}

}  // namespace bootwell
