#include "store/backups/RunUndo.h"

#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/BackupManifest.h"
#include "store/backups/RunFolder.h"
#include "store/digest/Digest.h"
#include "store/files/FileAttributes.h"
#include "store/files/InstallLock.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TargetFile.h"
#include "store/files/TextFile.h"

#include <algorithm>
#include <future>
#include <optional>

namespace bootwell {

namespace {

// What undo is to do with one file the run named.
struct RestoreStep {
    const BackupEntry* Entry = nullptr;
    // The file found once, its links judged: everything below is of it.
    TargetFile Target;
    // Missing when the file is gone: it is put back without a check.
    bool Missing = false;
    // The file as it is now: what it holds, who it is, and the rights the
    // kept file is to get, all read from that one file while it was open.
    std::string Current;
    FileSnapshot Snapshot;
    FileAttributes Rights;
    // What the run kept of it, open.
    PlatformFile Kept;
};

// The SHA-256 of an open file, read piece by piece; nothing when it cannot
// be read.
std::optional<std::string> DigestOf(const PlatformFile& file)
{
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    Digest digest(DigestAlgorithm::Sha256);
    std::string chunk(ReadChunkSize, '\0');
    for (;;) {
        const long count = file.ReadSome(chunk.data(), chunk.size());
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        digest.Update(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
    }
    return digest.FinishHex();
}

bool WroteIt(const BackupEntry& entry, const std::string& digest)
{
    return std::find(entry.Written.begin(), entry.Written.end(), digest) != entry.Written.end();
}

// The folder a missing file is put back into must take a new entry.
FileProblem ProveRestorable(const RestoreStep& step)
{
    return step.Missing ? step.Target.Folder().ProveWritable() : ProveReplaceable(step.Target);
}

// The file as it is now, its text and its rights read from one handle,
// which is let go of at once: the running server may be about to replace
// the file (on Windows no file another handle holds is replaced).
FileProblem ReadCurrent(RestoreStep& step)
{
    FileProblem problem;
    const PlatformFile current = step.Target.Folder().OpenFile(step.Target.Name(), problem);
    if (!current.IsOpen()) {
        step.Missing = problem.Error == FileError::Missing;
        return step.Missing ? FileProblem{} : problem;
    }
    ReadResult read = ReadOpenFile(current);
    step.Current = std::move(read.Text);
    step.Snapshot = read.Snapshot;
    return read.Problem ? read.Problem : step.Rights.ReadFrom(current);
}

UndoOutcome Refused(UndoResult result, std::string what, FileProblem problem, UndoOutcome outcome)
{
    outcome.Result = result;
    outcome.Failed = {std::move(what), std::move(problem)};
    return outcome;
}

}  // namespace

UndoOutcome UndoLastRun(std::string_view installDir)
{
    UndoOutcome outcome;
    BackupHistory history(installDir);
    outcome.Folder = history.Root();
    FileProblem problem;
    const PlatformFolder install = PlatformFolder::Open(std::string(installDir), problem);
    const InstallLock lock(install);
    if (!lock.Taken()) {
        outcome.Result = UndoResult::Held;
        outcome.Holder = lock.Holder();
        return outcome;
    }
    problem = history.Open();
    if (problem.Error == FileError::Missing) {
        return outcome;
    }
    if (problem.Refused) {
        return Refused(UndoResult::Untrusted, std::string(BackupHistory::FolderName), problem, std::move(outcome));
    }
    std::vector<std::string> notRuns;
    const std::vector<std::string> runs = problem ? std::vector<std::string>() : history.Runs(problem, &notRuns);
    if (problem) {
        return Refused(UndoResult::Unreadable, std::string(BackupHistory::FolderName), problem, std::move(outcome));
    }
    for (const std::string& name : notRuns) {
        outcome.PassedOver.push_back(PathIn(history.Root(), name));
    }
    if (runs.empty()) {
        return outcome;
    }
    RunFolder run = RunFolder::Open(history.Folder(), history.Rule(), runs.back(), problem);
    outcome.Folder = PathIn(history.Root(), runs.back());
    if (problem) {
        const UndoResult result = problem.Refused ? UndoResult::Untrusted : UndoResult::Unreadable;
        return Refused(result, runs.back(), problem, std::move(outcome));
    }
    if (run.Manifest().Is != ParsedManifest::State::Valid) {
        outcome.Result = UndoResult::BackupDamaged;
        return outcome;
    }

    // What each file holds now says what there is to do with it.
    std::vector<RestoreStep> steps;
    std::vector<std::string> damaged;
    FileProblem untrusted;
    for (const BackupEntry& entry : run.Manifest().Entries) {
        RestoreStep step;
        step.Entry = &entry;
        step.Target = TargetFile::Resolve(PathIn(std::string(installDir), entry.File), problem);
        if (problem) {
            return Refused(UndoResult::NotReplaceable, entry.File, problem, std::move(outcome));
        }
        if (const FileProblem unread = ReadCurrent(step)) {
            return Refused(UndoResult::NotReplaceable, entry.File, unread, std::move(outcome));
        }
        // The file's text is digested beside the reading of the kept one,
        // which only this thread does.
        std::future<std::string> now =
            std::async(std::launch::async | std::launch::deferred,
                       [&current = step.Current, missing = step.Missing] { return missing ? "" : Sha256Hex(current); });
        FileProblem keptProblem;
        step.Kept = run.OpenKept(entry.File, keptProblem);
        const std::optional<std::string> kept = DigestOf(step.Kept);
        if (!step.Missing) {
            const std::string nowDigest = now.get();
            if (nowDigest == entry.Before) {
                continue;  // never written by the run, or restored already
            }
            if (!WroteIt(entry, nowDigest)) {
                outcome.Files.push_back(entry.File);
                continue;
            }
        }
        if (keptProblem.Refused && !untrusted) {
            untrusted = keptProblem;
        }
        if (kept != entry.Before) {
            (step.Missing ? outcome.Files : damaged).push_back(entry.File);
            continue;
        }
        steps.push_back(std::move(step));
    }
    if (!outcome.Files.empty()) {
        outcome.Result = UndoResult::FilesChanged;
        return outcome;
    }
    if (untrusted) {
        return Refused(UndoResult::Untrusted, runs.back(), untrusted, std::move(outcome));
    }
    if (!damaged.empty()) {
        outcome.Result = UndoResult::BackupDamaged;
        outcome.Files = std::move(damaged);
        return outcome;
    }

    // All or nothing: every file must be replaceable, and the run's folder
    // open to removal, before the first one is touched.
    for (const RestoreStep& step : steps) {
        if (const FileProblem proved = ProveRestorable(step)) {
            return Refused(UndoResult::NotReplaceable, step.Entry->File, proved, std::move(outcome));
        }
    }
    for (const PlatformFolder* folder : {&run.Folder(), &history.Folder()}) {
        if (const FileProblem proved = folder->ProveWritable()) {
            return Refused(UndoResult::NotReplaceable, folder->Path(), proved, std::move(outcome));
        }
    }
    // The kept file is to have the rights of the file it replaces, given
    // before anything is renamed; a missing file's keeps its own.
    for (RestoreStep& step : steps) {
        if (const FileProblem given = step.Missing ? FileProblem{} : step.Rights.GiveTo(step.Kept)) {
            return Refused(UndoResult::NotReplaceable, step.Entry->File, given, std::move(outcome));
        }
        // Windows moves no file another handle holds.
        step.Kept = PlatformFile();
    }

    for (std::size_t i = 0; i < steps.size(); ++i) {
        const RestoreStep& step = steps[i];
        const AsRead asRead{step.Snapshot, {step.Current}};
        const SaveResult restored =
            RestoreFile(step.Target, step.Missing ? nullptr : &asRead, run.Folder(), step.Entry->File);
        if (restored.Replaced()) {
            outcome.Restored.push_back(step.Entry->File);
            continue;
        }
        // Written meanwhile, by the server or another wizard: that file and
        // the rest stay as they are, and the run stays for another try.
        outcome.Result = UndoResult::RestoreFailed;
        outcome.Failed = {step.Entry->File,
                          restored.Outcome == ReplaceOutcome::FileChanged ? FileProblem{} : restored.Problem};
        for (std::size_t j = i; j < steps.size(); ++j) {
            outcome.NotRestored.push_back(steps[j].Entry->File);
        }
        return outcome;
    }
    outcome.Leftover = run.Remove(history.Folder());
    outcome.Result = UndoResult::Restored;
    return outcome;
}

}  // namespace bootwell
