#pragma once

#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"

#include <string>

namespace bootwell {

// Waits before a step that met a held file or lock is tried again.
void PauseBeforeRetry(unsigned milliseconds);

// The lock that wizards take, one at a time per folder, for their check
// that a file is still as read and its replacement. The server takes none.
class FolderLock {
public:
    // The lock of the folder held open.
    explicit FolderLock(const PlatformFolder& folder);
    // The lock of the folder that holds `path`.
    explicit FolderLock(const std::string& path);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // One attempt, without waiting: false while another program holds the
    // lock. Where no lock can be had at all, the save goes on without it.
    bool TryTake();

private:
    PlatformFile::Native native_ = PlatformFile::Closed;
    bool held_ = false;
};

}  // namespace bootwell
