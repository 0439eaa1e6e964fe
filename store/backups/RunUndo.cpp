#include "store/backups/RunUndo.h"

#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/BackupManifest.h"
#include "store/backups/RunFolder.h"
#include "store/digest/Digest.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TextFile.h"

#include <algorithm>
#include <future>
#include <optional>

namespace bootwell {

namespace {

// What undo is to do with one file the run named.
struct RestoreStep {
    const BackupEntry* Entry;
    std::string Path;
    // Missing when the file is gone: it is put back without a check.
    bool Missing = false;
    std::string Current;
    FileSnapshot Snapshot;
};

// The SHA-256 of a file of the folder, read piece by piece; nothing when
// it cannot be read.
std::optional<std::string> DigestOfKept(const PlatformFolder& folder, std::string_view name)
{
    FileProblem problem;
    const PlatformFile file = folder.OpenFile(name, problem);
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
    if (!step.Missing) {
        return ProveReplaceable(step.Path);
    }
    FileProblem problem;
    const PlatformFolder folder = PlatformFolder::Open(FolderOf(step.Path), problem);
    return problem ? problem : folder.ProveWritable();
}

}  // namespace

UndoOutcome UndoLastRun(std::string_view installDir)
{
    UndoOutcome outcome;
    BackupHistory history(installDir);
    outcome.Folder = history.Root();
    FileProblem problem = history.Open();
    if (problem.Error == FileError::Missing) {
        return outcome;
    }
    std::vector<std::string> notRuns;
    const std::vector<std::string> runs = problem ? std::vector<std::string>() : history.Runs(problem, &notRuns);
    if (problem) {
        outcome.Result = UndoResult::Unreadable;
        outcome.Failed = {std::string(BackupHistory::FolderName), problem};
        return outcome;
    }
    for (const std::string& name : notRuns) {
        outcome.PassedOver.push_back(PathIn(history.Root(), name));
    }
    if (runs.empty()) {
        return outcome;
    }
    RunFolder run = RunFolder::Open(history.Folder(), runs.back(), problem);
    outcome.Folder = PathIn(history.Root(), runs.back());
    if (problem) {
        outcome.Result = UndoResult::Unreadable;
        outcome.Failed = {runs.back(), problem};
        return outcome;
    }
    if (run.Manifest().Is != ParsedManifest::State::Valid) {
        outcome.Result = UndoResult::BackupDamaged;
        return outcome;
    }

    // What each file holds now says what there is to do with it.
    std::vector<RestoreStep> steps;
    std::vector<std::string> damaged;
    for (const BackupEntry& entry : run.Manifest().Entries) {
        RestoreStep step{&entry, PathIn(std::string(installDir), entry.File), false, {}, {}};
        ReadResult read = ReadTextFile(step.Path);
        const FileProblem readProblem = read.Problem;
        step.Current = std::move(read.Text);
        step.Snapshot = read.Snapshot;
        step.Missing = readProblem.Error == FileError::Missing;
        if (readProblem && !step.Missing) {
            outcome.Result = UndoResult::NotReplaceable;
            outcome.Failed = {entry.File, readProblem};
            return outcome;
        }
        // The file's text is digested beside the reading of the kept one,
        // which only this thread does.
        std::future<std::string> now =
            std::async(std::launch::async | std::launch::deferred,
                       [&current = step.Current, missing = step.Missing] { return missing ? "" : Sha256Hex(current); });
        const std::optional<std::string> kept = DigestOfKept(run.Folder(), entry.File);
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
    if (!damaged.empty()) {
        outcome.Result = UndoResult::BackupDamaged;
        outcome.Files = std::move(damaged);
        return outcome;
    }

    // All or nothing: every file must be replaceable, and the run's folder
    // open to removal, before the first one is touched.
    for (const RestoreStep& step : steps) {
        if (const FileProblem proved = ProveRestorable(step)) {
            outcome.Result = UndoResult::NotReplaceable;
            outcome.Failed = {step.Entry->File, proved};
            return outcome;
        }
    }
    for (const PlatformFolder* folder : {&run.Folder(), &history.Folder()}) {
        if (const FileProblem proved = folder->ProveWritable()) {
            outcome.Result = UndoResult::NotReplaceable;
            outcome.Failed = {folder->Path(), proved};
            return outcome;
        }
    }

    for (std::size_t i = 0; i < steps.size(); ++i) {
        const RestoreStep& step = steps[i];
        const AsRead asRead{step.Snapshot, {step.Current}};
        const SaveResult restored =
            RestoreFile(step.Path, step.Missing ? nullptr : &asRead, run.Folder(), step.Entry->File);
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
