#include "store/RunBackup.h"

#include "store/FilePlatform.h"
#include "store/PlatformFolder.h"
#include "store/digest/Digest.h"

#include <algorithm>
#include <optional>

namespace bootwell {

namespace {

// The SHA-256 of the bytes as read, piece by piece, without a copy of them.
std::optional<std::string> DigestOfRead(const BytesAsRead& bytesAsRead)
{
    Digest digest(DigestAlgorithm::Sha256);
    bytesAsRead([&digest](std::string_view piece) { digest.Update(piece); });
    return digest.FinishHex();
}

std::optional<std::string> DigestOf(std::string_view text)
{
    Digest digest(DigestAlgorithm::Sha256);
    digest.Update(text);
    return digest.FinishHex();
}

// What no digest could be made of: no change is made that undo could not
// tell from another.
const FileProblem NoDigest{FileError::BackupFailed};

FileProblem AsBackupProblem(const FileProblem& problem)
{
    return problem.Error == FileError::BackupFailed
               ? problem
               : FileProblem{FileError::BackupFailed, problem.SystemCode, problem.Detail};
}

void Report(const FileProblem& problem, FileProblem* to)
{
    if (to != nullptr) {
        *to = problem;
    }
}

}  // namespace

RunBackup::RunBackup(std::string_view installDir, std::time_t start) : history_(installDir), start_(start) {}

std::string RunBackup::Folder() const { return run_.IsOpen() ? run_.Folder().Path() : std::string(); }

ReplaceOutcome RunBackup::Replace(const std::string& path, std::string_view text, const FileSnapshot& asRead,
                                  const BytesAsRead& bytesAsRead, FileSnapshot& written, FileProblem* problemOut)
{
    // A save writes the text up to a NUL byte, if it had one.
    text = text.substr(0, text.find('\0'));
    std::optional<std::string> after = DigestOf(text);
    const std::string file = NameOf(path);
    FileProblem problem;
    ReplaceOutcome outcome = ReplaceOutcome::Failed;
    const auto known = std::find_if(entries_.begin(), entries_.end(),
                                    [&file](const BackupEntry& entry) { return entry.File == file; });
    std::optional<std::string> before;
    if (!after) {
        problem = NoDigest;
    } else if (known != entries_.end()) {
        outcome = LaterChange(*known, path, text, std::move(*after), asRead, bytesAsRead, written, problem);
    } else if (!(before = DigestOfRead(bytesAsRead))) {
        problem = NoDigest;
    } else if (*before == *after) {
        // The same text again: nothing that was there is lost.
        outcome = FileSaves::Replace(path, text, asRead, bytesAsRead, written, &problem);
    } else {
        outcome = FirstChange(path, text, std::move(*before), std::move(*after), asRead, bytesAsRead, written, problem);
    }
    Report(problem, problemOut);
    return outcome;
}

ReplaceOutcome RunBackup::FirstChange(const std::string& path, std::string_view text, std::string before,
                                      std::string after, const FileSnapshot& asRead, const BytesAsRead& bytesAsRead,
                                      FileSnapshot& written, FileProblem& problem)
{
    if (!run_.IsOpen()) {
        run_ = history_.MakeRun(start_, problem);
        if (problem) {
            problem = AsBackupProblem(problem);
            history_.DropIfMadeAndEmpty();
            return ReplaceOutcome::Failed;
        }
    }
    // The manifest names the change before it is made: a run cut off
    // before the replacement leaves the file as it was, which undo then
    // has nothing to take back of.
    const std::string file = NameOf(path);
    entries_.push_back({file, std::move(before), {std::move(after)}});
    if ((problem = run_.WriteManifest(entries_))) {
        problem = AsBackupProblem(problem);
        entries_.pop_back();
        DropIfEmpty();
        return ReplaceOutcome::Failed;
    }
    const KeptFile kept{run_.Folder(), file};
    const ReplaceOutcome outcome = ReplaceTextFile(path, text, asRead, bytesAsRead, written, &problem, &kept);
    if (outcome != ReplaceOutcome::Replaced) {
        Forget(path);
        return outcome;
    }
    if (!pruned_) {
        pruned_ = true;
        history_.Prune(BackupHistory::RunsKept, run_.Name());
    }
    return outcome;
}

ReplaceOutcome RunBackup::LaterChange(BackupEntry& entry, const std::string& path, std::string_view text,
                                      std::string after, const FileSnapshot& asRead, const BytesAsRead& bytesAsRead,
                                      FileSnapshot& written, FileProblem& problem)
{
    // The text before this save is one the run wrote, and stays named: a
    // run cut off before the replacement leaves that text in the file.
    const bool newText = entry.Written.front() != after;
    if (newText) {
        entry.Written.insert(entry.Written.begin(), std::move(after));
        if ((problem = run_.WriteManifest(entries_))) {
            entry.Written.erase(entry.Written.begin());
            problem = AsBackupProblem(problem);
            return ReplaceOutcome::Failed;
        }
    }
    const ReplaceOutcome outcome = FileSaves::Replace(path, text, asRead, bytesAsRead, written, &problem);
    if (outcome != ReplaceOutcome::Replaced && newText) {
        entry.Written.erase(entry.Written.begin());
        // A digest the run never wrote, left in the manifest, matches no
        // file: harmless where the manifest cannot be written again.
        run_.WriteManifest(entries_);
    }
    return outcome;
}

void RunBackup::Forget(const std::string& path)
{
    // Where the file is missing after a failed replacement, what the run
    // kept of it is the only text left: it stays, named by the manifest,
    // for undo to put back.
    if (!FileExists(path)) {
        return;
    }
    const std::string file = NameOf(path);
    std::erase_if(entries_, [&file](const BackupEntry& entry) { return entry.File == file; });
    if (const FileProblem removed = run_.RemoveKept(file)) {
        Note(PathIn(run_.Folder().Path(), file), removed);
    }
    if (entries_.empty()) {
        DropIfEmpty();
        return;
    }
    // A manifest that still names the file is harmless: the file holds the
    // text it had, and undo has nothing to take back of it.
    run_.WriteManifest(entries_);
}

void RunBackup::DropIfEmpty()
{
    if (!entries_.empty() || !run_.IsOpen()) {
        return;
    }
    const std::string folder = run_.Folder().Path();
    if (const FileProblem removed = run_.Remove(history_.Folder())) {
        Note(folder, removed);
    }
    run_ = RunFolder();
    history_.DropIfMadeAndEmpty();
}

void RunBackup::Note(const std::string& path, const FileProblem& problem) { leftovers_.push_back({path, problem}); }

}  // namespace bootwell
