#pragma once

#include "store/files/FolderLock.h"
#include "store/files/PlatformFolder.h"

namespace bootwell {

// One run or undo at a time on an installation: the lock of its folder,
// held by a run from its first read of the server's files to its last
// write in bootwell-backup (not while it probes the services), and by an
// undo for all of its work. Two runs at once would otherwise interleave
// their saves file by file, and two undos take back one run twice. While
// this thread holds it, every save in that folder uses it as its own lock.
class InstallLock {
public:
    // Takes it, waiting a few seconds at most for another run or undo. A
    // folder that is not open takes none: the work that follows fails on
    // its own.
    explicit InstallLock(const PlatformFolder& install);
    ~InstallLock();

    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    // False when another held it all that time: nothing may be changed.
    bool Taken() const { return taken_; }
    // Who held it then, as far as the system tells.
    const LockHolder& Holder() const { return holder_; }

private:
    FolderLock lock_;
    bool taken_ = true;
    LockHolder holder_;
};

}  // namespace bootwell
