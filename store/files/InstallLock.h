#pragma once

#include "store/files/FolderLock.h"
#include "store/files/PlatformFolder.h"

#include <memory>

namespace bootwell {

// One run or undo at a time on an installation: the lock of its
// bootwell-backup folder, held by a run from its first read of the server's
// files to its last write in bootwell-backup (not while it probes the
// services), and by an undo for all of its work. Two runs at once would
// otherwise interleave their saves file by file, and two undos take back
// one run twice. The lock is the wizard's own folder's, which only root and
// the installation's owner may open (made for it where missing, with the
// trust rule, never through a link, and removed again at the end where it
// then holds nothing): the installation's folder itself any account that
// may read it could lock for ever. While this thread holds it, every save
// it makes uses it as its own lock, in the installation or, through a link,
// elsewhere.
class InstallLock {
public:
    // Takes it, waiting a few seconds at most for another run or undo. An
    // installation that is not open, where bootwell-backup cannot be made,
    // or one the trust rule does not trust, takes none: the work that
    // follows fails on its own, or refuses that folder.
    explicit InstallLock(const PlatformFolder& install);
    ~InstallLock();

    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    // False when another held it all that time: nothing may be changed.
    bool Taken() const { return taken_; }
    // Who held it then, as far as the system tells.
    const LockHolder& Holder() const { return holder_; }

private:
    // Whether the held folder is still the installation's bootwell-backup:
    // a run that removed it as this one waited leaves a folder no other
    // run will lock.
    bool StillNamed() const;

    const PlatformFolder& install_;
    PlatformFolder backups_;
    std::unique_ptr<FolderLock> lock_;
    bool made_ = false;
    bool taken_ = true;
    LockHolder holder_;
};

}  // namespace bootwell
