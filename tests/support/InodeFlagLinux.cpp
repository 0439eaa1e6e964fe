/*
 * Sets or clears one inode flag by reading the file's flags with FS_IOC_GETFLAGS and writing them
 * back changed. Clear and the destructor undo the flag only when the constructor managed to set
 * it.
 */
#include "tests/support/InodeFlag.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

namespace bootwell::test {

namespace {

bool ChangeFlag(const std::string& path, int flag, bool on)
{
    // O_NOFOLLOW makes the open fail on a symlink, so only the named file itself is changed.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool changed = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (changed) {
        flags = on ? flags | flag : flags & ~flag;
        changed = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return changed;
}

}  // namespace

InodeFlag::InodeFlag(std::string path, int flag) : path_(std::move(path)), flag_(flag)
{
    set_ = ChangeFlag(path_, flag_, true);
}

InodeFlag::~InodeFlag() { Clear(); }

void InodeFlag::Clear()
{
    // Lifts only a flag this object set, and only once.
    if (set_) {
        ChangeFlag(path_, flag_, false);
        set_ = false;
    }
}

}  // namespace bootwell::test
