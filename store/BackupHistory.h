#pragma once

#include "store/FileProblem.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The runs whose replaced files are kept in <install>/bootwell-backup/, a
// folder each, named by the run's start in UTC as YYYYMMDD-HHMMSS; a run
// that started within the same second as a kept one gets -2, -3, ... after
// it, so that no run shares or overwrites another's folder.
class BackupHistory {
public:
    static constexpr std::string_view FolderName = "bootwell-backup";

    explicit BackupHistory(std::string_view installDir);

    const std::string& Root() const { return root_; }

    // The kept runs' folders, oldest first; other entries are no runs.
    std::vector<std::string> Runs() const;
    // A new folder for a run that started then, made with bootwell-backup
    // itself where that is missing; "" with the problem when none can be.
    std::string MakeRun(std::time_t start, FileProblem& problem) const;
    // Removes all but the newest `keep` runs, never `spare`.
    void Prune(std::size_t keep, const std::string& spare) const;

    // Removes a run's folder and the files in it; false when something stays.
    static bool Remove(const std::string& run);
    // YYYYMMDD-HHMMSS in UTC.
    static std::string StampOf(std::time_t start);

private:
    std::string root_;
};

}  // namespace bootwell
