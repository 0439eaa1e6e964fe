/*
 * Puts the real Linux calls behind the FileSystem seam. Each member passes its arguments to the
 * POSIX, Linux or libacl call it wraps and returns that call's result, with errno as the call left
 * it. Only a few members add steps of their own: OpenStep tries openat2 and then openat,
 * ListFolder reads a folder through a second descriptor, and Groups asks for the group count
 * before it reads the groups. No member keeps state between calls.
 */
#include "store/files/FileSystemLinux.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace bootwell {

int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t FileSystem::Read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }

ssize_t FileSystem::Write(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }

int FileSystem::Fsync(int fd) { return ::fsync(fd); }

int FileSystem::Close(int fd) { return ::close(fd); }

// rename replaces an existing `to` in one step when both names are on the same file system.
int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }

int FileSystem::Unlink(const char* path) { return ::unlink(path); }

int FileSystem::Fstat(int fd, struct stat& status) { return ::fstat(fd, &status); }

// A link is described as itself, not as the file it leads to.
int FileSystem::Lstat(const char* path, struct stat& status) { return ::lstat(path, &status); }

ssize_t FileSystem::ReadLink(const char* path, char* buffer, std::size_t size)
{
    return ::readlink(path, buffer, size);
}

int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileSystem::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int FileSystem::Flock(int fd, int operation) { return ::flock(fd, operation); }

int FileSystem::OpenAt(int folder, const char* name, int flags, mode_t mode)
{
    return ::openat(folder, name, flags, mode);
}

int FileSystem::StatAt(int folder, const char* name, struct stat& status, int flags)
{
    return ::fstatat(folder, name, &status, flags);
}

int FileSystem::AccessAt(int folder, const char* name, int mode, int flags)
{
    return ::faccessat(folder, name, mode, flags);
}

int FileSystem::MakeFolderAt(int folder, const char* name, mode_t mode) { return ::mkdirat(folder, name, mode); }

int FileSystem::UnlinkAt(int folder, const char* name, int flags) { return ::unlinkat(folder, name, flags); }

int FileSystem::RenameAt(int fromFolder, const char* from, int toFolder, const char* to)
{
    return ::renameat(fromFolder, from, toFolder, to);
}

int FileSystem::LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

ssize_t FileSystem::ReadLinkAt(int folder, const char* name, char* buffer, std::size_t size)
{
    return ::readlinkat(folder, name, buffer, size);
}

int FileSystem::OpenStep(int folder, const char* name)
{
    // glibc 2.36 has no wrapper for openat2.
    open_how how{};
    // The brace initializer above leaves mode and every other field zero, because openat2 refuses
    // a nonzero mode when no file is created.
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // The size tells the kernel which version of open_how it is given.
    const long fd = ::syscall(SYS_openat2, folder, name, &how, sizeof how);
    // Every other failure, such as ENOENT, goes back to the caller with its errno untouched. Only
    // ENOSYS and EPERM fall through to openat.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
        return static_cast<int>(fd);
    }
    // A kernel before 5.6, or a seccomp filter that knows no openat2.
    return ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

int FileSystem::ListFolder(int folder, std::vector<std::string>& names)
{
    // The stream takes a descriptor of its own, so the folder stays open.
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return -1;
    }
    DIR* stream = ::fdopendir(own);
    if (stream == nullptr) {
        // close may change errno, so the error from fdopendir is kept and put back.
        const int error = errno;
        ::close(own);
        errno = error;
        return -1;
    }
    ::rewinddir(stream);
    names.clear();
    // readdir returns null both at the end and on an error, so errno is cleared beforehand to tell
    // the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            // `names` was cleared first, so after a failure it holds only the entries read before
            // the error.
            names.emplace_back(name);
        }
    }
    // closedir may reset errno, so the readdir error is saved around it.
    const int error = errno;
    ::closedir(stream);
    errno = error;
    return error == 0 ? 0 : -1;
}

int FileSystem::InodeFlags(int fd, int& flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, &flags); }

int FileSystem::SetLease(int fd, int type) { return ::fcntl(fd, F_SETLEASE, type); }

int FileSystem::GetLease(int fd) { return ::fcntl(fd, F_GETLEASE); }

int FileSystem::Clone(int to, int from) { return ::ioctl(to, FICLONE, from); }

// acl_extended_fd gives 1 when the file has entries beyond its mode bits, 0 when it has none, and
// -1 on an error.
int FileSystem::AclExtended(int fd) { return ::acl_extended_fd(fd); }

// Returns null on failure. The caller frees the list with acl_free.
acl_t FileSystem::AclGet(int fd) { return ::acl_get_fd(fd); }

int FileSystem::AclSet(int fd, acl_t acl) { return ::acl_set_fd(fd, acl); }

// A size of 0 returns the buffer length the names need. The names come back separated by NUL
// characters.
ssize_t FileSystem::ListAttributes(int fd, char* names, std::size_t size) { return ::flistxattr(fd, names, size); }

ssize_t FileSystem::GetAttribute(int fd, const char* name, void* value, std::size_t size)
{
    return ::fgetxattr(fd, name, value, size);
}

int FileSystem::SetAttribute(int fd, const char* name, const void* value, std::size_t size)
{
    // Flags 0 creates the attribute or replaces an existing one.
    return ::fsetxattr(fd, name, value, size, 0);
}

int FileSystem::RemoveAttribute(int fd, const char* name) { return ::fremovexattr(fd, name); }

uid_t FileSystem::EffectiveUser() { return ::geteuid(); }

gid_t FileSystem::EffectiveGroup() { return ::getegid(); }

int FileSystem::Groups(std::vector<gid_t>& groups)
{
    // With a count of 0, getgroups only reports how many groups there are.
    const int count = ::getgroups(0, nullptr);
    if (count < 0) {
        return -1;
    }
    groups.resize(static_cast<std::size_t>(count));
    // Membership can change between the two calls. A larger set makes this call fail, and a
    // smaller one is trimmed to `got` below.
    const int got = ::getgroups(count, groups.data());
    if (got < 0) {
        return -1;
    }
    groups.resize(static_cast<std::size_t>(got));
    return 0;
}

// Signal 0 sends nothing and only checks. EPERM means the process exists but belongs to another
// user.
int FileSystem::Kill(pid_t process, int signal) { return ::kill(process, signal); }

void FileSystem::Pause(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace bootwell
