#pragma once

#include "store/files/TextFile.h"

#include <string>
#include <string_view>

namespace bootwell {

// Where a run reads its configuration files from and saves them to. The
// plain one is the disk itself (ReadTextFile, ReplaceTextFile); a run's
// backup keeps each file's old text before it first replaces it
// (RunBackup); a dry run replaces nothing and keeps what it would have
// written (DrySaves).
class FileSaves {
public:
    FileSaves() = default;
    virtual ~FileSaves() = default;

    FileSaves(const FileSaves&) = delete;
    FileSaves& operator=(const FileSaves&) = delete;

    // As ReadTextFile.
    virtual ReadResult Read(const std::string& path, GrowthRoom room = nullptr);
    // As ReplaceTextFile.
    virtual SaveResult Replace(const std::string& path, std::string_view text, const AsRead& asRead);

    // Straight to the disk.
    static FileSaves& Direct();
};

}  // namespace bootwell
