#include "tests/support/FailingFileSystem.h"

#include <fcntl.h>

#include <algorithm>

namespace bootwell::test {

FailingFileSystem::FailingFileSystem() : active_(*this) {}

FailingFileSystem::~FailingFileSystem() = default;

void FailingFileSystem::FailUnder(Call call, std::string_view prefix, int error, int times)
{
    rules_.push_back({call, std::string(prefix), true, error, times});
}

void FailingFileSystem::FailAt(Call call, std::string_view path, int error, int times)
{
    rules_.push_back({call, std::string(path), false, error, times});
}

void FailingFileSystem::ShortenWritesUnder(std::string_view prefix, std::size_t maxBytes)
{
    shortWritePrefix_ = prefix;
    shortWriteBytes_ = maxBytes;
}

bool FailingFileSystem::Fails(Call call, std::string_view path)
{
    for (Rule& rule : rules_) {
        const bool matches = rule.prefix ? path.starts_with(rule.path) : path == rule.path;
        if (rule.call != call || !matches || rule.remaining == 0) {
            continue;
        }
        if (rule.remaining > 0) {
            --rule.remaining;
        }
        ++failures_;
        errno = rule.error;
        return true;
    }
    return false;
}

bool FailingFileSystem::FailsOnDescriptor(Call call, int fd)
{
    const auto open = openPaths_.find(fd);
    return open != openPaths_.end() && Fails(call, open->second);
}

int FailingFileSystem::Open(const char* path, int flags, mode_t mode)
{
    const bool creating = (flags & O_CREAT) != 0;
    const bool writing = creating || (flags & (O_WRONLY | O_RDWR | O_TRUNC)) != 0;
    if ((creating && Fails(Call::Create, path)) || Fails(writing ? Call::OpenForWriting : Call::OpenForReading, path)) {
        return -1;
    }
    const int fd = FileSystem::Open(path, flags, mode);
    if (fd >= 0) {
        openPaths_[fd] = path;
    }
    return fd;
}

ssize_t FailingFileSystem::Read(int fd, void* buffer, std::size_t count)
{
    return FailsOnDescriptor(Call::Read, fd) ? -1 : FileSystem::Read(fd, buffer, count);
}

ssize_t FailingFileSystem::Write(int fd, const void* buffer, std::size_t count)
{
    if (FailsOnDescriptor(Call::Write, fd)) {
        return -1;
    }
    const auto open = openPaths_.find(fd);
    if (shortWriteBytes_ > 0 && open != openPaths_.end() && open->second.starts_with(shortWritePrefix_)) {
        count = std::min(count, shortWriteBytes_);
    }
    return FileSystem::Write(fd, buffer, count);
}

int FailingFileSystem::Fsync(int fd) { return FailsOnDescriptor(Call::Fsync, fd) ? -1 : FileSystem::Fsync(fd); }

int FailingFileSystem::Close(int fd)
{
    const bool fails = FailsOnDescriptor(Call::Close, fd);
    const int error = errno;
    openPaths_.erase(fd);
    const int result = FileSystem::Close(fd);
    if (fails) {
        errno = error;
        return -1;
    }
    return result;
}

int FailingFileSystem::Rename(const char* from, const char* to)
{
    return Fails(Call::Rename, from) || Fails(Call::Rename, to) ? -1 : FileSystem::Rename(from, to);
}

int FailingFileSystem::Unlink(const char* path) { return Fails(Call::Unlink, path) ? -1 : FileSystem::Unlink(path); }

int FailingFileSystem::Fstat(int fd, struct stat& status)
{
    return FailsOnDescriptor(Call::Fstat, fd) ? -1 : FileSystem::Fstat(fd, status);
}

int FailingFileSystem::Lstat(const char* path, struct stat& status)
{
    return Fails(Call::Lstat, path) ? -1 : FileSystem::Lstat(path, status);
}

ssize_t FailingFileSystem::ReadLink(const char* path, char* buffer, std::size_t size)
{
    return Fails(Call::ReadLink, path) ? -1 : FileSystem::ReadLink(path, buffer, size);
}

int FailingFileSystem::Fchmod(int fd, mode_t mode)
{
    return FailsOnDescriptor(Call::Fchmod, fd) ? -1 : FileSystem::Fchmod(fd, mode);
}

int FailingFileSystem::Fchown(int fd, uid_t owner, gid_t group)
{
    return FailsOnDescriptor(Call::Fchown, fd) ? -1 : FileSystem::Fchown(fd, owner, group);
}

}  // namespace bootwell::test
