#include "store/files/InstallLock.h"

#include "store/files/ServerFileNames.h"
#include "store/files/TrustRule.h"

namespace bootwell {

namespace {

// How often a lock taken on a folder removed meanwhile is taken again.
constexpr int RemovedAttempts = 3;

}  // namespace

InstallLock::InstallLock(const PlatformFolder& install) : install_(install)
{
    if (!install.IsOpen()) {
        return;
    }
    FileProblem problem;
    const TrustRule rule = TrustRule::Of(install, problem);
    for (int attempt = 0; !problem && attempt < RemovedAttempts; ++attempt) {
        backups_ = install.OpenFolder(BackupFolderName, problem);
        if (problem.Error == FileError::Missing) {
            backups_ = rule.MakeFolder(install, BackupFolderName, problem);
            made_ = backups_.IsOpen();
            if (problem.Error == FileError::Exists) {
                problem = {};
                continue;
            }
        }
        if (problem || rule.Judge(backups_)) {
            backups_ = PlatformFolder();
            return;
        }
        lock_ = std::make_unique<FolderLock>(backups_);
        lock_->installation_ = true;
        taken_ = lock_->TakeWithinBound();
        if (!taken_) {
            holder_ = lock_->Holder();
            return;
        }
        if (StillNamed()) {
            return;
        }
        lock_.reset();
        made_ = false;
    }
}

bool InstallLock::StillNamed() const
{
    FileProblem problem;
    const PlatformFolder named = install_.OpenFolder(BackupFolderName, problem);
    const FolderLock now(named);
    return !problem && now.identity_.Known && now.identity_ == lock_->identity_;
}

InstallLock::~InstallLock()
{
    // While still held: a folder made for the lock alone goes again, and a
    // run waiting for it finds it gone (StillNamed).
    if (made_ && taken_ && lock_) {
        install_.Remove(BackupFolderName);
    }
}

}  // namespace bootwell
