#pragma once

#include "store/BackupHistory.h"
#include "store/BackupManifest.h"
#include "store/FileSaves.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The saves of a run that keeps what it replaces: before the run first
// changes a file, the file as it was read (the bytes the save replaces) is
// copied into the run's folder of bootwell-backup/, with the owner, mode
// and access list of the original, and the manifest names it with the
// SHA-256 of that text and of what the run writes. A change whose copy or
// manifest cannot be written is not made (BackupFailed). The folder is made
// with the first copy, so a run that changes nothing keeps nothing; once it
// keeps a file, runs beyond the newest RunsKept are removed.
class RunBackup : public FileSaves {
public:
    static constexpr std::size_t RunsKept = 10;

    RunBackup(std::string_view installDir, std::time_t start);

    ReplaceOutcome Replace(const std::string& path, std::string_view text, const FileSnapshot& asRead,
                           const BytesAsRead& bytesAsRead, FileSnapshot& written, FileProblem* problem) override;

    // The folder that keeps the run's files; "" while it keeps none.
    const std::string& Folder() const { return folder_; }
    // The files kept, in the order the run first changed them.
    const std::vector<BackupEntry>& Entries() const { return entries_; }

private:
    // Copies the text the file held into the run's folder, made first when
    // it is not there yet.
    FileProblem Keep(const std::string& path, std::string_view before);
    FileProblem WriteManifest() const;
    // Takes back what Keep and the manifest said of a change not made.
    void Forget(const std::string& file, const BackupEntry* previous);
    // Removes the run's folder while it keeps no file; true then.
    bool DropIfEmpty();

    BackupHistory history_;
    std::time_t start_;
    std::string folder_;
    std::vector<BackupEntry> entries_;
    bool pruned_ = false;
};

}  // namespace bootwell
