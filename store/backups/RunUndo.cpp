#include "store/backups/RunUndo.h"

#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/BackupManifest.h"
#include "store/backups/LeftoverSweep.h"
#include "store/backups/RunFolder.h"
#include "store/backups/UndoneRuns.h"
#include "store/digest/Digest.h"
#include "store/files/FileAttributes.h"
#include "store/files/FileSteps.h"
#include "store/files/InstallLock.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/ReadLease.h"
#include "store/files/TargetFile.h"
#include "store/files/TemporaryFile.h"
#include "store/files/TextFile.h"

#include <algorithm>
#include <future>
#include <memory>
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
    // The file as it is now: who it is, the rights the kept file is to get
    // and the digest of what it holds, all read from that one file while
    // it was open. Its text is digested piece by piece as it is read, never
    // held: the check before the first file is put back asks the lease, or
    // reads the file again for its digest.
    std::string CurrentDigest;
    FileSnapshot Snapshot;
    FileAttributes Rights;
    ReadLease Lease;
    // The file open without a lease, until it is digested.
    PlatformFile Unleased;
    // What the run kept of it, open.
    PlatformFile Kept;
    // The kept text beside the target, with the rights it is to have, ready
    // to take the target's place; removed again unless it does.
    std::unique_ptr<TemporaryFile> Staged;
    // Who the target is, checked once more before the first file is put back.
    FileSnapshot Checked;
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

// The file as it is now, who it is and its rights read from one handle,
// which stays open for its digest (DigestCurrent).
FileProblem OpenCurrent(RestoreStep& step)
{
    FileProblem problem;
    PlatformFile current = step.Target.Folder().OpenFile(step.Target.Name(), problem);
    if (!current.IsOpen()) {
        step.Missing = problem.Error == FileError::Missing;
        return step.Missing ? FileProblem{} : problem;
    }
    step.Lease = ReadLease::Take(current);
    const PlatformFile& file = step.Lease.Held() ? step.Lease.File() : current;
    // Taken before the bytes are read: a write while they are read shows
    // as a changed file when the first file is put back.
    if (!file.Identity(step.Snapshot)) {
        step.Snapshot = {};
    }
    if (!step.Lease.Held()) {
        step.Unleased = std::move(current);
    }
    return step.Rights.ReadFrom(step.Lease.Held() ? step.Lease.File() : step.Unleased);
}

// The digest of the file OpenCurrent opened, read as a whole-file read
// reads it (refused alike), and the handle let go of at once unless a lease
// holds it: the running server may be about to replace the file (on
// Windows no file another handle holds is replaced, and none is leased).
FileProblem DigestCurrent(RestoreStep& step)
{
    Digest digest(DigestAlgorithm::Sha256);
    const PlatformFile& file = step.Lease.Held() ? step.Lease.File() : step.Unleased;
    const FileProblem problem = ReadOpenFileInPieces(file, [&digest](std::string_view piece) { digest.Update(piece); });
    step.Unleased = PlatformFile();
    if (problem) {
        return problem;
    }
    const std::optional<std::string> hex = digest.FinishHex();
    if (!hex) {
        return {FileError::Other};
    }
    step.CurrentDigest = *hex;
    return {};
}

// Whether the target is still the file whose digest said what to do with
// it: the lease tells where it still holds; else who the file is and, where
// that is the same, its digest read again.
ReplaceOutcome StillAsRead(RestoreStep& step, FileProblem& problem)
{
    if (step.Lease.Proves(step.Target, step.Snapshot, step.Checked)) {
        return ReplaceOutcome::Replaced;
    }
    step.Lease.Release();
    const PlatformFile now = step.Target.Folder().OpenFile(step.Target.Name(), problem);
    if (!now.IsOpen()) {
        if (problem.Error != FileError::Missing) {
            return ReplaceOutcome::Failed;
        }
        problem = {};
        return ReplaceOutcome::FileChanged;
    }
    if (!now.Identity(step.Checked)) {
        problem = LastFileProblem();
        return ReplaceOutcome::Failed;
    }
    if (!step.Checked.SameIdentity(step.Snapshot)) {
        return ReplaceOutcome::FileChanged;
    }
    const std::optional<std::string> digest = DigestOf(now);
    if (!digest) {
        problem = LastFileProblem();
        return ReplaceOutcome::Failed;
    }
    return *digest == step.CurrentDigest ? ReplaceOutcome::Replaced : ReplaceOutcome::FileChanged;
}

// The kept file's bytes, read afresh, into the new file, flushed.
FileProblem CopyKept(const RunFolder& run, const std::string& file, PlatformFile& copy)
{
    FileProblem problem;
    const PlatformFile kept = run.OpenKept(file, problem);
    if (!kept.IsOpen()) {
        return problem;
    }
    std::string chunk(ReadChunkSize, '\0');
    for (;;) {
        const long count = kept.ReadSome(chunk.data(), chunk.size(), &problem);
        if (count < 0) {
            return problem;
        }
        if (count == 0) {
            break;
        }
        if (!copy.WriteAll(std::string_view(chunk.data(), static_cast<std::size_t>(count)), problem)) {
            return problem;
        }
    }
    copy.Flush(problem);
    return problem;
}

// The kept text put beside the target under a temporary name: the kept
// file itself, linked, where both lie on one file system and root owns the
// run's folder, else a copy of it, flushed (bootwell-backup on a file
// system of its own, a file linked to another, a run's folder of the
// installation's owner, who could hold the kept file open to write it once
// it is the server's file again). It gets the rights of the file it is to
// replace; one put back where there is none, the kept file's own.
FileProblem Stage(RestoreStep& step, const RunFolder& run, bool linkable)
{
    const std::string& file = step.Entry->File;
    step.Staged = std::make_unique<TemporaryFile>(step.Target, !step.Missing);
    FileProblem problem = linkable ? step.Staged->Link(run.Folder(), file) : FileProblem{FileError::Other, EXDEV};
    if (!problem) {
        return step.Missing ? FileProblem{} : step.Rights.GiveTo(step.Kept);
    }
    if ((linkable && !LinkRefused(problem)) || (problem = step.Staged->Create())) {
        return problem;
    }
    PlatformFile& copy = step.Staged->File();
    if ((problem = CopyKept(run, file, copy))) {
        return problem;
    }
    const std::string path = step.Target.Folder().PathOf(step.Staged->Name());
    if ((problem = step.Missing ? GuardCopy(step.Kept, copy, path) : step.Rights.GiveTo(copy))) {
        return problem;
    }
    copy.Close(problem);
    return problem;
}

UndoOutcome Refused(UndoResult result, std::string what, FileProblem problem, UndoOutcome outcome)
{
    outcome.Result = result;
    outcome.Failed = {std::move(what), std::move(problem)};
    return outcome;
}

// An undo under way: each phase below either leaves it to the next or
// ends it, with what it came to in `outcome`.
struct Undoing {
    std::string InstallDir;
    BackupHistory History;
    RunFolder Run;
    std::vector<RestoreStep> Steps;
    UndoOutcome Outcome;

    explicit Undoing(std::string_view installDir) : InstallDir(installDir), History(installDir)
    {
        Outcome.Folder = History.Root();
    }

    // Ends the undo with `result`, `what` and `problem` saying why.
    bool Stop(UndoResult result, std::string what, FileProblem problem)
    {
        Outcome = Refused(result, std::move(what), std::move(problem), std::move(Outcome));
        return false;
    }
    bool Stop(UndoResult result)
    {
        Outcome.Result = result;
        return false;
    }
};

// Which run to take back: the newest kept, or the one named where it is
// that one. Runs newer than the newest that are none are passed over.
bool FindRun(Undoing& undo, const std::string* named)
{
    FileProblem problem = undo.History.Open();
    if (problem.Error == FileError::Missing) {
        return undo.Stop(named != nullptr ? UndoResult::NoSuchRun : UndoResult::NothingKept);
    }
    const std::string root(BackupHistory::FolderName);
    if (problem.Refused) {
        return undo.Stop(UndoResult::Untrusted, root, problem);
    }
    std::vector<std::string> notRuns;
    const std::vector<std::string> runs = problem ? std::vector<std::string>() : undo.History.Runs(problem, &notRuns);
    if (problem) {
        return undo.Stop(UndoResult::Unreadable, root, problem);
    }
    for (const std::string& name : notRuns) {
        undo.Outcome.PassedOver.push_back(PathIn(undo.History.Root(), name));
    }
    if (named != nullptr) {
        undo.Outcome.Folder = PathIn(undo.History.Root(), *named);
        if (std::find(runs.begin(), runs.end(), *named) == runs.end()) {
            const UndoneRuns undone(undo.History.Folder(), undo.History.Rule());
            return undo.Stop(undone.Holds(*named) ? UndoResult::AlreadyUndone : UndoResult::NoSuchRun);
        }
        if (*named != runs.back()) {
            undo.Outcome.Newest = PathIn(undo.History.Root(), runs.back());
            return undo.Stop(UndoResult::NotNewest);
        }
    }
    if (runs.empty()) {
        return undo.Stop(UndoResult::NothingKept);
    }
    undo.Run = RunFolder::Open(undo.History.Folder(), undo.History.Rule(), runs.back(), problem);
    undo.Outcome.Folder = PathIn(undo.History.Root(), runs.back());
    if (problem) {
        return undo.Stop(problem.Refused ? UndoResult::Untrusted : UndoResult::Unreadable, runs.back(), problem);
    }
    if (undo.Run.Manifest().Is != ParsedManifest::State::Valid) {
        return undo.Stop(UndoResult::BackupDamaged);
    }
    return true;
}

// What each file holds now says what there is to do with it: nothing where
// it still holds its text from before the run, a restore where it holds a
// text the run wrote, and no undo at all where it holds another.
bool PlanRestores(Undoing& undo)
{
    UndoOutcome& outcome = undo.Outcome;
    std::vector<std::string> damaged;
    FileProblem untrusted;
    FileProblem problem;
    for (const BackupEntry& entry : undo.Run.Manifest().Entries) {
        RestoreStep step;
        step.Entry = &entry;
        step.Target = TargetFile::Resolve(PathIn(undo.InstallDir, entry.File), problem);
        if (problem) {
            return undo.Stop(UndoResult::NotReplaceable, entry.File, problem);
        }
        if (const FileProblem unopened = OpenCurrent(step)) {
            return undo.Stop(UndoResult::NotReplaceable, entry.File, unopened);
        }
        // The file is digested beside the reading of the kept one, which
        // only this thread does.
        std::future<FileProblem> now = std::async(std::launch::async | std::launch::deferred, [&step] {
            return step.Missing ? FileProblem{} : DigestCurrent(step);
        });
        FileProblem keptProblem;
        step.Kept = undo.Run.OpenKept(entry.File, keptProblem);
        const std::optional<std::string> kept = DigestOf(step.Kept);
        if (const FileProblem unread = now.get()) {
            return undo.Stop(UndoResult::NotReplaceable, entry.File, unread);
        }
        if (!step.Missing) {
            const std::string& nowDigest = step.CurrentDigest;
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
        undo.Steps.push_back(std::move(step));
    }
    if (!outcome.Files.empty()) {
        return undo.Stop(UndoResult::FilesChanged);
    }
    if (untrusted) {
        return undo.Stop(UndoResult::Untrusted, undo.Run.Name(), untrusted);
    }
    if (!damaged.empty()) {
        outcome.Files = std::move(damaged);
        return undo.Stop(UndoResult::BackupDamaged);
    }
    return true;
}

// All or nothing: every file must be replaceable, by whoever owns the run's
// folder too, and the run's folder open to removal, before the first one is
// touched.
bool ProveAll(Undoing& undo)
{
    for (const RestoreStep& step : undo.Steps) {
        if (const FileProblem proved = ProveRestorable(step)) {
            return undo.Stop(UndoResult::NotReplaceable, step.Entry->File, proved);
        }
        if (const FileProblem judged = undo.History.Rule().JudgeRestore(undo.Run.Folder(), step.Target)) {
            return undo.Stop(UndoResult::Untrusted, step.Entry->File, judged);
        }
    }
    for (const PlatformFolder* folder : {&undo.Run.Folder(), &undo.History.Folder()}) {
        if (const FileProblem proved = folder->ProveWritable()) {
            return undo.Stop(UndoResult::NotReplaceable, folder->Path(), proved);
        }
    }
    return true;
}

// Every file is put beside its target with its rights first, so that
// nothing but renames within one folder is left once the first file is put
// back: where any of this fails, nothing is.
bool StageAll(Undoing& undo)
{
    const bool linkable = TrustRule::OwnedByRoot(undo.Run.Folder());
    for (RestoreStep& step : undo.Steps) {
        if (const FileProblem staged = Stage(step, undo.Run, linkable)) {
            return undo.Stop(UndoResult::NotReplaceable, step.Entry->File, staged);
        }
        // Windows moves no file another handle holds.
        step.Kept = PlatformFile();
    }
    return true;
}

// Each file once more checked to be the file whose digest said what to do
// with it, before the first is put back.
bool CheckUnchanged(Undoing& undo)
{
    FileProblem problem;
    for (RestoreStep& step : undo.Steps) {
        if (step.Missing) {
            continue;
        }
        switch (StillAsRead(step, problem)) {
        case ReplaceOutcome::Replaced:
            break;
        case ReplaceOutcome::FileChanged:
            undo.Outcome.Files = {step.Entry->File};
            return undo.Stop(UndoResult::FilesChanged);
        case ReplaceOutcome::Failed:
            return undo.Stop(UndoResult::NotReplaceable, step.Entry->File, problem);
        }
    }
    return true;
}

// The staged files renamed in, one after the other. Where one is written
// meanwhile, by the server or another program, or refused by the system,
// that file and the rest stay as they are, and the run keeps what is still
// to be restored.
bool PutBack(Undoing& undo)
{
    UndoOutcome& outcome = undo.Outcome;
    FileProblem problem;
    for (std::size_t i = 0; i < undo.Steps.size(); ++i) {
        RestoreStep& step = undo.Steps[i];
        const ReplaceOutcome moved = MoveInPlace(step.Target.Folder(), step.Staged->Name(), step.Target,
                                                 step.Missing ? nullptr : &step.Checked, problem);
        if (moved == ReplaceOutcome::Replaced) {
            step.Staged->Placed();
            step.Target.Folder().Flush();
            outcome.Restored.push_back(step.Entry->File);
            continue;
        }
        for (std::size_t j = i; j < undo.Steps.size(); ++j) {
            outcome.NotRestored.push_back(undo.Steps[j].Entry->File);
        }
        return undo.Stop(UndoResult::RestoreFailed, step.Entry->File,
                         moved == ReplaceOutcome::FileChanged ? FileProblem{} : problem);
    }
    return true;
}

// The run recorded as taken back, then its folder removed, so that the next
// undo takes back the run before. Unrecorded, the folder stays: the run
// is then still found by its name, and its files, all restored, are passed
// over by the next try, which records it again.
void Forget(Undoing& undo)
{
    UndoOutcome& outcome = undo.Outcome;
    outcome.Unrecorded = UndoneRuns(undo.History.Folder(), undo.History.Rule()).Add(undo.Run.Name());
    outcome.Leftover = outcome.Unrecorded ? outcome.Unrecorded : undo.Run.Remove(undo.History.Folder());
    outcome.Result = UndoResult::Restored;
}

// Holds the installation all the while, so that no run or other undo
// changes it meanwhile, and goes through the phases in turn.
UndoOutcome Undo(std::string_view installDir, const std::string* named)
{
    Undoing undo(installDir);
    FileProblem problem;
    const PlatformFolder install = PlatformFolder::Open(std::string(installDir), problem);
    const InstallLock lock(install);
    if (!lock.Taken()) {
        undo.Outcome.Result = UndoResult::Held;
        undo.Outcome.Holder = lock.Holder();
        return undo.Outcome;
    }
    SweepLeftovers(installDir);
    if (FindRun(undo, named) && PlanRestores(undo) && ProveAll(undo) && StageAll(undo) && CheckUnchanged(undo) &&
        PutBack(undo)) {
        Forget(undo);
    }
    return std::move(undo.Outcome);
}

}  // namespace

UndoOutcome UndoLastRun(std::string_view installDir) { return Undo(installDir, nullptr); }

UndoOutcome UndoNamedRun(std::string_view installDir, std::string_view run)
{
    const std::string named(run);
    return Undo(installDir, &named);
}

}  // namespace bootwell
