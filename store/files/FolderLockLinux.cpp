#include "store/files/FolderLock.h"

#include "path/FilePath.h"
#include "store/files/PlatformFile.h"
#include "store/files/linux/FileCalls.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace bootwell {

using namespace linux_files;

void PauseBeforeRetry(unsigned milliseconds) { Files().Pause(milliseconds); }

// A descriptor of its own: a lock is held by one open of the folder, and
// another open of it, in this process too, waits for it.
FolderLock::FolderLock(const PlatformFolder& folder)
    : native_(Files().OpenAt(static_cast<int>(folder.Get()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

FolderLock::FolderLock(const std::string& path)
    : native_(Files().Open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

FolderLock::~FolderLock()
{
    // Closing the descriptor lets go of the lock.
    if (native_ != PlatformFile::Closed) {
        Files().Close(static_cast<int>(native_));
    }
}

bool FolderLock::TryTake()
{
    if (native_ == PlatformFile::Closed || held_) {
        return true;
    }
    for (;;) {
        if (Files().Flock(static_cast<int>(native_), LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return true;
        }
        if (errno != EINTR) {
            // Only another holder stops the save; a folder that takes no
            // locks at all is saved in as before.
            return errno != EWOULDBLOCK;
        }
    }
}

}  // namespace bootwell
