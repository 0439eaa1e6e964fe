#pragma once

#include "store/FileSaves.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The saves of a dry run: nothing is written, made or kept open, and no
// file is opened for writing. A save succeeds when the file could be
// replaced now, proved as a real save proves it first (ProveReplaceable),
// and when the run could keep it in bootwell-backup/ first; else it fails
// with the problem the real run would meet. What it would have written is
// kept, and read back in place of the file's own text by whatever the run
// reads next.
class DrySaves : public FileSaves {
public:
    explicit DrySaves(std::string_view installDir);

    // A file whose text the run would change.
    struct Change {
        std::string Path;
        std::string Before;
        std::string After;
    };

    std::string Read(const std::string& path, FileSnapshot* snapshot, FileProblem* problem) override;
    ReplaceOutcome Replace(const std::string& path, std::string_view text, const FileSnapshot& asRead,
                           const BytesAsRead& bytesAsRead, FileSnapshot& written, FileProblem* problem) override;

    // In the order the run first saved them; a file saved with its own
    // text again is none.
    std::vector<Change> Changes() const;

private:
    struct Saved {
        Change Texts;
        FileSnapshot AsRead;
    };

    Saved* Find(const std::string& path);
    // What keeping a first change in bootwell-backup would meet, asked once.
    FileProblem ProveBackup();

    std::string installDir_;
    std::optional<FileProblem> backupProved_;
    std::vector<Saved> saved_;
};

}  // namespace bootwell
