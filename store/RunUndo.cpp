/*
 * Undoes the newest kept run in two passes. The first reads the manifest, each file and its kept
 * copy, and checks them against the manifest's digests. Only when every check passes does the
 * second pass restore the files in manifest order, with the snapshot and bytes from the first
 * pass. Success removes the run's folder; a failed restore leaves a manifest naming only the files
 * still to do.
 */
#include "store/RunUndo.h"

#include "store/BackupHistory.h"
#include "store/BackupManifest.h"
#include "store/FilePlatform.h"
#include "store/TextFile.h"
#include "store/digest/Digest.h"

#include <optional>

namespace bootwell {

namespace {

// A file of the run as it is now, and the copy of it as it was.
struct RestoreStep {
    // Points into the parsed entries, which outlive every step.
    const BackupEntry* Entry;
    std::string Path;
    // Handed back to the save as the bytes as read, so it replaces only a file that still holds
    // them.
    std::string Current;
    FileSnapshot Snapshot;
    std::string Copy;
};

}  // namespace

UndoOutcome UndoLastRun(std::string_view installDir)
{
    UndoOutcome outcome;
    const BackupHistory history(installDir);
    const std::vector<std::string> runs = history.Runs();
    // Result stays NothingKept, and Folder names the backup root instead of a run.
    if (runs.empty()) {
        outcome.Folder = history.Root();
        return outcome;
    }
    outcome.Folder = runs.back();

    FileProblem problem;
    const std::string manifest = ReadTextFile(PathIn(outcome.Folder, ManifestName), nullptr, &problem);
    const std::optional<std::vector<BackupEntry>> entries = ParseManifest(manifest);
    // Files stays empty here, which tells a damaged manifest from damaged copies.
    if (problem || !entries || entries->empty()) {
        outcome.Result = UndoResult::BackupDamaged;
        return outcome;
    }

    std::vector<RestoreStep> steps;
    std::vector<std::string> damaged;
    for (const BackupEntry& entry : *entries) {
        RestoreStep step{&entry, PathIn(std::string(installDir), entry.File), {}, {}, {}};
        FileProblem readProblem;
        step.Current = ReadTextFile(step.Path, &step.Snapshot, &readProblem);
        if (readProblem || Sha256Hex(step.Current) != entry.After) {
            outcome.Files.push_back(entry.File);
        }
        step.Copy = ReadTextFile(PathIn(outcome.Folder, entry.File), nullptr, &readProblem);
        if (readProblem || Sha256Hex(step.Copy) != entry.Before) {
            damaged.push_back(entry.File);
        }
        steps.push_back(std::move(step));
    }
    // Changed files are reported first, even where copies are damaged too.
    if (!outcome.Files.empty()) {
        outcome.Result = UndoResult::FilesChanged;
        return outcome;
    }
    if (!damaged.empty()) {
        outcome.Result = UndoResult::BackupDamaged;
        outcome.Files = std::move(damaged);
        return outcome;
    }

    for (std::size_t i = 0; i < steps.size(); ++i) {
        const RestoreStep& step = steps[i];
        const std::string& current = step.Current;
        FileSnapshot written;
        FileProblem saveProblem;
        // The bytes read in the first pass go to the save as one piece.
        const ReplaceOutcome restored = ReplaceTextFile(
            step.Path, step.Copy, step.Snapshot,
            [&current](const std::function<void(std::string_view)>& piece) { piece(current); }, written, &saveProblem);
        if (restored == ReplaceOutcome::Replaced) {
            outcome.Restored.push_back(step.Entry->File);
            continue;
        }
        // Written meanwhile, by the server or another wizard: that file and
        // the rest stay as they are.
        if (restored == ReplaceOutcome::FileChanged) {
            // FileChanged carries no system problem, so Failed holds none.
            saveProblem = {};
        }
        outcome.Result = UndoResult::RestoreFailed;
        outcome.Failed = {step.Entry->File, saveProblem};
        std::vector<BackupEntry> left;
        // Files restored before step i are dropped. For example, with three steps and a failure at
        // the second, the manifest keeps the second and third for another try.
        for (std::size_t j = i; j < steps.size(); ++j) {
            left.push_back(*steps[j].Entry);
        }
        WriteTextFile(PathIn(outcome.Folder, ManifestName), ManifestText(left));
        return outcome;
    }
    // The next undo then finds the run before this one.
    BackupHistory::Remove(outcome.Folder);
    outcome.Result = UndoResult::Restored;
    return outcome;
}

}  // namespace bootwell
