#include "store/backups/RunBackup.h"

#include "path/FilePath.h"
#include "store/digest/Digest.h"
#include "store/files/FileSteps.h"
#include "store/files/PhaseTrace.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <string_view>
#include <vector>

namespace bootwell {

namespace {

using DigestFuture = std::future<std::optional<std::string>>;

// Digests made beside the save, on a thread of their own where one can be
// started, while the save writes and flushes the new text: the digests of
// a large file then cost little of the run's time.
template <typename Result>
std::future<Result> Beside(std::function<Result()> make)
{
    return std::async(std::launch::async | std::launch::deferred, [make = std::move(make)] {
        const PhaseTrace phase("digest");
        return make();
    });
}

DigestFuture DigestBeside(std::string_view text)
{
    return Beside<std::optional<std::string>>([text] {
        Digest digest(DigestAlgorithm::Sha256);
        digest.Update(text);
        return digest.FinishHex();
    });
}

struct BeforeAndAfter {
    std::optional<std::string> Before;
    std::optional<std::string> After;
};

// How much of the new text is the text as read, told without reading it: a
// first piece that is the new text's own start (an edit leaves what comes
// before it in place).
std::size_t SharedStart(std::string_view text, const std::vector<std::string_view>& pieces)
{
    if (pieces.empty() || pieces.front().data() != text.data()) {
        return 0;
    }
    return std::min(pieces.front().size(), text.size());
}

// The digests of the text as read and of the new one on one thread, the
// start they share read once: a run's change is local, so a large file is
// read about once instead of twice, and the save keeps the other processor.
std::future<BeforeAndAfter> DigestsBeside(const AsRead& asRead, std::string_view text)
{
    return Beside<BeforeAndAfter>([&asRead, text] {
        const std::size_t shared = SharedStart(text, asRead.Pieces);
        Digest before(DigestAlgorithm::Sha256);
        before.Update(text.substr(0, shared));
        Digest after = before.Fork();
        after.Update(text.substr(shared));
        bool first = true;
        for (const std::string_view piece : asRead.Pieces) {
            before.Update(first ? piece.substr(shared) : piece);
            first = false;
        }
        return BeforeAndAfter{before.FinishHex(), after.FinishHex()};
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
    std::future<BeforeAndAfter> digests = DigestsBeside(asRead, text);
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
        std::optional<PhaseTrace> waited(std::in_place, "wait for digests", path);
        BeforeAndAfter made = digests.get();
        waited.reset();
        if (!made.Before || !made.After) {
            return NoDigest;
        }
        entries_.push_back({file, std::move(*made.Before), {std::move(*made.After)}});
        return run_.WriteManifest(entries_);
    };
    // The run's folder, once BeforeReplacing has made it.
    const KeptFile kept{run_.Folder(), file};
    steps.Kept = &kept;
    SaveResult saved = ReplaceTextFile(path, text, asRead, &steps);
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
    DigestFuture after = DigestBeside(text);
    // The text before this save is one the run wrote, and stays named: a
    // run cut off before the replacement leaves that text in the file.
    bool named = false;
    BackupSteps steps;
    steps.BeforeReplacing = [&]() -> FileProblem {
        std::optional<PhaseTrace> waited(std::in_place, "wait for digests", path);
        std::optional<std::string> afterDigest = after.get();
        waited.reset();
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
    SaveResult saved = ReplaceTextFile(path, text, asRead, &steps);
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
