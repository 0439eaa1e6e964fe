#include "store/backups/RunBackup.h"

#include "path/FilePath.h"
#include "store/digest/Digest.h"
#include "store/files/FileSteps.h"
#include "store/files/PlatformFolder.h"

#include <algorithm>
#include <functional>
#include <future>
#include <optional>

namespace bootwell {

namespace {

using DigestFuture = std::future<std::optional<std::string>>;

// A SHA-256 made beside the save, on a thread of its own where one can be
// started, while the save writes and flushes the new text: the digests of
// a large file then cost next to nothing of the run's time.
DigestFuture DigestBeside(std::function<void(Digest&)> feed)
{
    return std::async(std::launch::async | std::launch::deferred, [feed = std::move(feed)] {
        Digest digest(DigestAlgorithm::Sha256);
        feed(digest);
        return digest.FinishHex();
    });
}

// What no digest could be made of: no change is made that undo could not
// tell from another.
const FileProblem NoDigest{FileError::BackupFailed};

}  // namespace

RunBackup::RunBackup(std::string_view installDir, std::time_t start) : history_(installDir), start_(start) {}

std::string RunBackup::Folder() const { return run_.IsOpen() ? run_.Folder().Path() : std::string(); }

SaveResult RunBackup::Replace(const std::string& path, std::string_view text, const AsRead& asRead)
{
    // A save writes the text up to a NUL byte, if it had one.
    text = text.substr(0, text.find('\0'));
    const std::string file = NameOf(path);
    const auto known = std::find_if(entries_.begin(), entries_.end(),
                                    [&file](const BackupEntry& entry) { return entry.File == file; });
    if (SameAsRead(text, asRead)) {
        // The same text again: nothing is written, so nothing is lost.
        return FileSaves::Replace(path, text, asRead);
    }
    if (known != entries_.end()) {
        return LaterChange(*known, path, text, asRead);
    }
    return FirstChange(path, text, asRead);
}

FileProblem RunBackup::MakeRunIfNone()
{
    if (run_.IsOpen()) {
        return {};
    }
    FileProblem problem;
    run_ = history_.MakeRun(start_, problem);
    if (problem) {
        history_.DropIfMadeAndEmpty();
    }
    return problem;
}

SaveResult RunBackup::FirstChange(const std::string& path, std::string_view text, const AsRead& asRead)
{
    DigestFuture before = DigestBeside([&asRead](Digest& digest) {
        for (const std::string_view piece : asRead.Pieces) {
            digest.Update(piece);
        }
    });
    DigestFuture after = DigestBeside([text](Digest& digest) { digest.Update(text); });
    const std::string file = NameOf(path);
    // The manifest names the change before it is made: a run cut off
    // before the replacement leaves the file as it was, which undo then
    // has nothing to take back of. The run's folder is made only once the
    // save has proved the file replaceable and written the new text, so
    // that what stands in the file's own way is named first, as a dry run
    // names it.
    BackupSteps steps;
    steps.BeforeReplacing = [&]() -> FileProblem {
        if (const FileProblem made = MakeRunIfNone()) {
            return made;
        }
        std::optional<std::string> beforeDigest = before.get();
        std::optional<std::string> afterDigest = after.get();
        if (!beforeDigest || !afterDigest) {
            return NoDigest;
        }
        entries_.push_back({file, std::move(*beforeDigest), {std::move(*afterDigest)}});
        return run_.WriteManifest(entries_);
    };
    // The run's folder, once BeforeReplacing has made it.
    const KeptFile kept{run_.Folder(), file};
    steps.Kept = &kept;
    const SaveResult saved = ReplaceTextFile(path, text, asRead, &steps);
    if (!saved.Replaced()) {
        Forget(path);
        return saved;
    }
    if (saved.OtherLinks > 0) {
        split_.push_back(file);
    }
    if (!pruned_) {
        pruned_ = true;
        history_.Prune(BackupHistory::RunsKept, run_.Name());
    }
    return saved;
}

SaveResult RunBackup::LaterChange(BackupEntry& entry, const std::string& path, std::string_view text,
                                  const AsRead& asRead)
{
    DigestFuture after = DigestBeside([text](Digest& digest) { digest.Update(text); });
    // The text before this save is one the run wrote, and stays named: a
    // run cut off before the replacement leaves that text in the file.
    bool named = false;
    BackupSteps steps;
    steps.BeforeReplacing = [&]() -> FileProblem {
        std::optional<std::string> afterDigest = after.get();
        if (!afterDigest) {
            return NoDigest;
        }
        if (*afterDigest == entry.Written.front()) {
            return {};
        }
        entry.Written.insert(entry.Written.begin(), std::move(*afterDigest));
        named = true;
        if (FileProblem listed = run_.WriteManifest(entries_)) {
            entry.Written.erase(entry.Written.begin());
            named = false;
            return listed;
        }
        return {};
    };
    const SaveResult saved = ReplaceTextFile(path, text, asRead, &steps);
    if (!saved.Replaced() && named) {
        entry.Written.erase(entry.Written.begin());
        // A digest the run never wrote, left in the manifest, matches no
        // file: harmless where the manifest cannot be written again.
        run_.WriteManifest(entries_);
    }
    return saved;
}

void RunBackup::Forget(const std::string& path)
{
    // Where the file is missing after a failed replacement, what the run
    // kept of it is the only text left: it stays, named by the manifest,
    // for undo to put back.
    if (!run_.IsOpen() || !FileExists(path)) {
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
