#include "store/RunBackup.h"

#include "store/FilePlatform.h"
#include "store/digest/Digest.h"

#include <algorithm>
#include <optional>

namespace bootwell {

namespace {

// A copy that is not finished is removed again, as a save's temporary file is.
class CopyInProgress {
public:
    explicit CopyInProgress(std::string path) : path_(std::move(path)) {}
    ~CopyInProgress()
    {
        FileProblem ignored;
        file_.Close(ignored);
        if (file_.IsOpen() || made_) {
            RemoveFile(path_);
        }
    }
    CopyInProgress(const CopyInProgress&) = delete;
    CopyInProgress& operator=(const CopyInProgress&) = delete;

    FileProblem Create()
    {
        FileProblem problem;
        file_ = PlatformFile::CreateNew(path_, true, problem);
        made_ = file_.IsOpen();
        return problem;
    }
    const std::string& Path() const { return path_; }
    PlatformFile& File() { return file_; }
    void Done() { made_ = false; }

private:
    std::string path_;
    PlatformFile file_;
    bool made_ = false;
};

FileProblem AsBackupProblem(const FileProblem& problem)
{
    return {FileError::BackupFailed, problem.SystemCode, problem.Detail};
}

}  // namespace

RunBackup::RunBackup(std::string_view installDir, std::time_t start) : history_(installDir), start_(start) {}

ReplaceOutcome RunBackup::Replace(const std::string& path, std::string_view text, const FileSnapshot& asRead,
                                  const BytesAsRead& bytesAsRead, FileSnapshot& written, FileProblem* problem)
{
    std::string before;
    bytesAsRead([&before](std::string_view piece) { before += piece; });
    // A save writes the text up to a NUL byte, if it had one.
    const std::string_view after = text.substr(0, text.find('\0'));
    const std::string file = NameOf(path);
    const auto known = std::find_if(entries_.begin(), entries_.end(),
                                    [&file](const BackupEntry& entry) { return entry.File == file; });
    std::optional<BackupEntry> previous;
    if (known != entries_.end()) {
        previous = *known;
        known->After = Sha256Hex(after);
    } else if (after != before) {
        if (const FileProblem kept = Keep(path, before)) {
            DropIfEmpty();
            if (problem != nullptr) {
                *problem = AsBackupProblem(kept);
            }
            return ReplaceOutcome::Failed;
        }
        entries_.push_back({file, Sha256Hex(before), Sha256Hex(after)});
    } else {
        // The same text again: nothing that was there is lost.
        return FileSaves::Replace(path, text, asRead, bytesAsRead, written, problem);
    }

    // The manifest names the change before it is made: a run cut off in
    // between leaves a file that is not what the manifest says it wrote,
    // which undo then refuses to take back.
    if (const FileProblem listed = WriteManifest()) {
        Forget(file, previous ? &*previous : nullptr);
        if (problem != nullptr) {
            *problem = AsBackupProblem(listed);
        }
        return ReplaceOutcome::Failed;
    }
    const ReplaceOutcome outcome = FileSaves::Replace(path, text, asRead, bytesAsRead, written, problem);
    if (outcome != ReplaceOutcome::Replaced) {
        Forget(file, previous ? &*previous : nullptr);
        return outcome;
    }
    if (!pruned_) {
        pruned_ = true;
        history_.Prune(RunsKept, folder_);
    }
    return outcome;
}

FileProblem RunBackup::Keep(const std::string& path, std::string_view before)
{
    FileProblem problem;
    const std::string original = ReplacedFileOf(path, problem);
    if (problem) {
        return problem;
    }
    const PlatformFile source = PlatformFile::OpenForReading(original, problem);
    if (!source.IsOpen()) {
        return problem;
    }
    if (folder_.empty()) {
        folder_ = history_.MakeRun(start_, problem);
        if (folder_.empty()) {
            return problem;
        }
    }
    CopyInProgress copy(PathIn(folder_, NameOf(path)));
    if ((problem = copy.Create())) {
        return problem;
    }
    // Guarded before it holds the text: it holds password digests.
    if ((problem = GuardCopy(source, copy.File(), copy.Path()))) {
        return problem;
    }
    PlatformFile& file = copy.File();
    if (!file.WriteAll(before, problem) || !file.Flush(problem) || !file.Close(problem)) {
        return problem;
    }
    copy.Done();
    return {};
}

FileProblem RunBackup::WriteManifest() const
{
    FileProblem problem;
    WriteTextFile(PathIn(folder_, ManifestName), ManifestText(entries_), &problem);
    return problem;
}

void RunBackup::Forget(const std::string& file, const BackupEntry* previous)
{
    const auto known = std::find_if(entries_.begin(), entries_.end(),
                                    [&file](const BackupEntry& entry) { return entry.File == file; });
    if (previous != nullptr) {
        if (known != entries_.end()) {
            *known = *previous;
        }
    } else {
        if (known != entries_.end()) {
            entries_.erase(known);
        }
        RemoveFile(PathIn(folder_, file));
    }
    if (!DropIfEmpty()) {
        WriteManifest();
    }
}

bool RunBackup::DropIfEmpty()
{
    if (!entries_.empty()) {
        return false;
    }
    // Nothing of the run is kept: neither is its folder, nor bootwell-backup
    // when this run made it.
    if (!folder_.empty()) {
        BackupHistory::Remove(folder_);
        RemoveFolder(history_.Root());
        folder_.clear();
    }
    return true;
}

}  // namespace bootwell
