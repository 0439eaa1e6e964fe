#pragma once

#include "store/backups/BackupHistory.h"
#include "store/backups/BackupManifest.h"
#include "store/backups/RunFolder.h"
#include "store/files/FileSaves.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The saves of a run that keeps what it replaces. Before the run first
// changes a file, its manifest in a new folder of bootwell-backup/ names
// the file with the SHA-256 of its text as read and of the text the run
// writes; the save then keeps the very file it replaces there (a hard link,
// or where there can be none, a copy with the original's owner, mode and
// access list; on Windows the file ReplaceFileW moves aside). A change
// whose manifest or kept file cannot be written is not made
// (ManifestFailed, BackupFailed). A run that changes nothing keeps nothing; once it keeps
// a file, runs beyond the newest BackupHistory::RunsKept are removed.
class RunBackup : public FileSaves {
public:
    // Something the run made that it meant to remove again and could not.
    struct Leftover {
        std::string Path;
        FileProblem Problem;
    };

    RunBackup(std::string_view installDir, std::time_t start);

    SaveResult Replace(const std::string& path, std::string_view text, const AsRead& asRead) override;

    // The folder that keeps the run's files; "" while it keeps none.
    std::string Folder() const;
    // The files kept, in the order the run first changed them.
    const std::vector<BackupEntry>& Entries() const { return entries_; }
    const std::vector<Leftover>& Leftovers() const { return leftovers_; }
    // The files that had other hard links, which the run's new file in
    // their place cut off: the other names keep the text from before.
    const std::vector<std::string>& SplitFiles() const { return split_; }

private:
    // The run's folder, made for the first change the run keeps.
    FileProblem MakeRunIfNone();
    SaveResult FirstChange(const std::string& path, std::string_view text, const AsRead& asRead);
    SaveResult LaterChange(BackupEntry& entry, const std::string& path, std::string_view text, const AsRead& asRead);
    // Takes back what the manifest said of a first change that was not made.
    void Forget(const std::string& path);
    // Removes the run's folder while it keeps no file.
    void DropIfEmpty();
    void Note(const std::string& path, const FileProblem& problem);

    BackupHistory history_;
    std::time_t start_;
    RunFolder run_;
    std::vector<BackupEntry> entries_;
    std::vector<Leftover> leftovers_;
    std::vector<std::string> split_;
    bool pruned_ = false;
};

}  // namespace bootwell
