/*
 * Sends opens, writes and closes to the real file system. Each descriptor opened under the prefix
 * is marked, and writes to marked descriptors draw on one shared byte budget. Close forgets the
 * descriptor.
 */
#include "tests/support/FullDisk.h"

#include <algorithm>
#include <cerrno>

namespace bootwell::test {

FullDisk::FullDisk(std::string_view prefix, std::size_t roomLeft)
    : prefix_(prefix), roomLeft_(roomLeft), active_(*this)
{
}

int FullDisk::Open(const char* path, int flags, mode_t mode)
{
    const int fd = FileSystem::Open(path, flags, mode);
    if (fd >= 0) {
        limited_[fd] = std::string_view(path).starts_with(prefix_);
    }
    return fd;
}

ssize_t FullDisk::Write(int fd, const void* buffer, std::size_t count)
{
    const auto open = limited_.find(fd);
    if (open == limited_.end() || !open->second || count == 0) {
        return FileSystem::Write(fd, buffer, count);
    }
    if (roomLeft_ == 0) {
        errno = ENOSPC;
        return -1;
    }
    // With 10 bytes left, a 25-byte write writes at most 10 and leaves 0, so the next nonempty
    // write fails with ENOSPC.
    const ssize_t written = FileSystem::Write(fd, buffer, std::min(count, roomLeft_));
    if (written > 0) {
        roomLeft_ -= static_cast<std::size_t>(written);
    }
    return written;
}

int FullDisk::Close(int fd)
{
    limited_.erase(fd);
    return FileSystem::Close(fd);
}

}  // namespace bootwell::test
