/*
 * Simulates file saves for a dry run. Replace records each file's original and would-be text in
 * saved_ instead of writing, and Read returns the recorded text so later steps see the run's own
 * changes. A save fails where the real one would: by the replaceability check, and on a file's
 * first real change by a backup check that is asked once and then remembered. Changes reports the
 * files whose text would differ.
 */
#include "store/DrySaves.h"

#include "store/BackupHistory.h"

namespace bootwell {

DrySaves::DrySaves(std::string_view installDir) : installDir_(installDir) {}

FileProblem DrySaves::ProveBackup()
{
    if (!backupProved_) {
        const FileProblem problem = BackupHistory(installDir_).ProveRunCanBeMade();
        // A failed check is reported as BackupFailed, keeping its system code and detail.
        backupProved_ =
            problem ? FileProblem{FileError::BackupFailed, problem.SystemCode, problem.Detail} : FileProblem{};
    }
    return *backupProved_;
}

DrySaves::Saved* DrySaves::Find(const std::string& path)
{
    for (Saved& saved : saved_) {
        if (saved.Texts.Path == path) {
            return &saved;
        }
    }
    return nullptr;
}

std::string DrySaves::Read(const std::string& path, FileSnapshot* snapshot, FileProblem* problem)
{
    const Saved* saved = Find(path);
    // A file not saved yet is read from disk as usual.
    if (saved == nullptr) {
        return FileSaves::Read(path, snapshot, problem);
    }
    if (snapshot != nullptr) {
        *snapshot = saved->AsRead;
    }
    if (problem != nullptr) {
        *problem = {};
    }
    return saved->Texts.After;
}

ReplaceOutcome DrySaves::Replace(const std::string& path, std::string_view text, const FileSnapshot& asRead,
                                 const BytesAsRead& bytesAsRead, FileSnapshot& written, FileProblem* problem)
{
    FileProblem proved = ProveReplaceable(path);
    // A save writes the text up to a NUL byte, if it had one.
    const std::string_view after = text.substr(0, text.find('\0'));
    const bool known = Find(path) != nullptr;
    if (!known) {
        std::string before;
        // The text as first read becomes the change's Before; it is gathered only on the file's
        // first save.
        bytesAsRead([&before](std::string_view piece) { before += piece; });
        // Braced initializers evaluate left to right, so Before gets a copy of before before After
        // takes it by move.
        saved_.push_back({{path, before, std::move(before)}, asRead});
    }
    // Looked up again after push_back, which may have moved the elements.
    Saved& saved = *Find(path);
    // The real run keeps a file before it first changes it.
    const bool firstChange = saved.Texts.After == saved.Texts.Before && after != saved.Texts.Before;
    // Saving a file's own text, or saving it again after its first change, needs no backup check.
    if (!proved && firstChange) {
        proved = ProveBackup();
    }
    if (problem != nullptr) {
        *problem = proved;
    }
    if (proved) {
        if (!known) {
            // A failed first save leaves no entry behind, so reads still go to the file.
            saved_.pop_back();
        }
        return ReplaceOutcome::Failed;
    }
    saved.Texts.After = after;
    // Nothing is written, so the snapshot stays the one the file was read with.
    written = asRead;
    return ReplaceOutcome::Replaced;
}

std::vector<DrySaves::Change> DrySaves::Changes() const
{
    std::vector<Change> changes;
    for (const Saved& saved : saved_) {
        if (saved.Texts.Before != saved.Texts.After) {
            changes.push_back(saved.Texts);
        }
    }
    return changes;
}

}  // namespace bootwell
