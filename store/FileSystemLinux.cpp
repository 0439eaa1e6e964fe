/*
 * Thin wrappers that pass each file call straight to the Linux system call, libacl or
 * extended-attribute function and return its result unchanged, with errno as the call left it.
 * This lets the code above drive every file operation through one FileSystem type. Pause sleeps
 * the calling thread.
 */
#include "store/FileSystemLinux.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace bootwell {

// mode matters only when flags create the file.
int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t FileSystem::Read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }

ssize_t FileSystem::Write(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }

int FileSystem::Fsync(int fd) { return ::fsync(fd); }

int FileSystem::Close(int fd) { return ::close(fd); }

// On one filesystem, rename replaces an existing target in a single step.
int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }

int FileSystem::Unlink(const char* path) { return ::unlink(path); }

int FileSystem::Fstat(int fd, struct stat& status) { return ::fstat(fd, &status); }

// lstat describes a symbolic link itself, not what it points to.
int FileSystem::Lstat(const char* path, struct stat& status) { return ::lstat(path, &status); }

ssize_t FileSystem::ReadLink(const char* path, char* buffer, std::size_t size)
{
    // readlink writes no terminating NUL; the returned count is the length.
    return ::readlink(path, buffer, size);
}

int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileSystem::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int FileSystem::Flock(int fd, int operation) { return ::flock(fd, operation); }

// Returns 1 when the file has an ACL beyond its mode bits, 0 when it has not, and -1 on failure.
int FileSystem::AclExtended(int fd) { return ::acl_extended_fd(fd); }

acl_t FileSystem::AclGet(int fd) { return ::acl_get_fd(fd); }

int FileSystem::AclSet(int fd, acl_t acl) { return ::acl_set_fd(fd, acl); }

// With size 0 it returns the length the name list needs.
ssize_t FileSystem::ListAttributes(int fd, char* names, std::size_t size) { return ::flistxattr(fd, names, size); }

ssize_t FileSystem::GetAttribute(int fd, const char* name, void* value, std::size_t size)
{
    return ::fgetxattr(fd, name, value, size);
}

int FileSystem::SetAttribute(int fd, const char* name, const void* value, std::size_t size)
{
    // Flags 0 means the attribute is created or replaced, whichever applies.
    return ::fsetxattr(fd, name, value, size, 0);
}

void FileSystem::Pause(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace bootwell
