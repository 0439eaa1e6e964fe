/*
 * Thin wrappers for POSIX systems that pass each file call straight to the system function. The
 * result and errno come back unchanged, with no ACL or extended-attribute calls.
 */
#include "store/FileSystemPosix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace bootwell {

int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t FileSystem::Read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }

ssize_t FileSystem::Write(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }

int FileSystem::Fsync(int fd) { return ::fsync(fd); }

int FileSystem::Close(int fd) { return ::close(fd); }

// On one filesystem, rename replaces an existing target in a single step.
int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }

int FileSystem::Unlink(const char* path) { return ::unlink(path); }

int FileSystem::Fstat(int fd, struct stat& status) { return ::fstat(fd, &status); }

int FileSystem::Lstat(const char* path, struct stat& status) { return ::lstat(path, &status); }

// readlink writes no terminating NUL; the returned count is the length.
ssize_t FileSystem::ReadLink(const char* path, char* buffer, std::size_t size) { return ::readlink(path, buffer, size); }

int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileSystem::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

// flock takes an advisory lock on the whole file; with LOCK_NB in operation, it fails at once
// instead of waiting.
int FileSystem::Flock(int fd, int operation) { return ::flock(fd, operation); }

}  // namespace bootwell
