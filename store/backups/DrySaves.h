#pragma once

#include "store/files/FileSaves.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The saves of a dry run: nothing is written, made or kept open, and no
// file is opened for writing. A save succeeds when the file could be
// replaced now, proved as a real save proves it first (ProveReplaceable),
// and when the run could keep it in bootwell-backup/ first; else it fails
// with the problem the real run would meet. Of what a save would write only
// the part that differs from the file is kept (a run's change is local), so
// that a large file is held once, by its document, and never copied; whatever
// the run reads next of the file is the file with that part put in.
class DrySaves : public FileSaves {
public:
    explicit DrySaves(std::string_view installDir);

    // A file whose text the run would change: the lines around the change
    // as they are and as they would be (whole lines, three of them
    // unchanged on either side where the file has them), and how many
    // lines of the file come before them.
    struct Change {
        std::string Path;
        std::size_t FirstLine = 0;
        std::string Before;
        std::string After;
    };

    ReadResult Read(const std::string& path, GrowthRoom room = nullptr) override;
    SaveResult Replace(const std::string& path, std::string_view text, const AsRead& asRead) override;

    // In the order the run first saved them; a file that would hold its
    // own text again is none.
    std::vector<Change> Changes() const;

private:
    // What a save would leave in place of the file on disk: its bytes up to
    // Head and its last Tail bytes stay, Middle comes between them.
    struct Saved {
        std::string Path;
        FileSnapshot AsRead;
        std::size_t OriginalSize = 0;
        std::size_t Head = 0;
        std::size_t Tail = 0;
        std::string Middle;
        // Whole lines of the unchanged text around Middle, and how many
        // lines come before the first.
        std::string Lead;
        std::string Trail;
        std::size_t FirstLine = 0;
        bool ChangedYet = false;
    };

    Saved* Find(const std::string& path);
    // What keeping a first change in bootwell-backup would meet, asked once.
    FileProblem ProveBackup();

    std::string installDir_;
    std::optional<FileProblem> backupProved_;
    std::vector<Saved> saved_;
};

}  // namespace bootwell
