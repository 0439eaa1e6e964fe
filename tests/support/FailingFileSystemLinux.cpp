#include "tests/support/FailingFileSystem.h"

#include "store/files/FileSystemLinux.h"

#include <fcntl.h>

#include <array>
#include <cerrno>

namespace bootwell::test {

// The POSIX calls, each asking the rules first.
class FailingFileSystem::Seam final : public FileSystem {
public:
    explicit Seam(FailingFileSystem& rules) : rules_(rules), active_(*this) {}

    int Open(const char* path, int flags, mode_t mode) override
    {
        const bool creating = (flags & O_CREAT) != 0;
        const bool writing = creating || (flags & (O_WRONLY | O_RDWR | O_TRUNC)) != 0;
        if ((creating && rules_.Fails(Call::Create, path)) ||
            rules_.Fails(writing ? Call::OpenForWriting : Call::OpenForReading, path)) {
            return -1;
        }
        const int fd = FileSystem::Open(path, flags, mode);
        if (fd >= 0) {
            rules_.Opened(fd, path);
        }
        return fd;
    }

    ssize_t Read(int fd, void* buffer, std::size_t count) override
    {
        return rules_.FailsOn(Call::Read, fd) ? -1 : FileSystem::Read(fd, buffer, count);
    }

    ssize_t Write(int fd, const void* buffer, std::size_t count) override
    {
        if (rules_.FailsOn(Call::Write, fd)) {
            return -1;
        }
        const std::size_t allowed = rules_.WritableBytes(fd, count);
        if (allowed == 0 && count > 0) {
            return -1;
        }
        return FileSystem::Write(fd, buffer, allowed);
    }

    int OpenAt(int folder, const char* name, int flags, mode_t mode) override
    {
        const std::string path = rules_.PathIn(folder, name);
        const bool creating = (flags & O_CREAT) != 0;
        const bool writing = creating || (flags & (O_WRONLY | O_RDWR | O_TRUNC)) != 0;
        if ((creating && rules_.Fails(Call::Create, path)) ||
            rules_.Fails(writing ? Call::OpenForWriting : Call::OpenForReading, path)) {
            return -1;
        }
        const int fd = FileSystem::OpenAt(folder, name, flags, mode);
        if (fd >= 0) {
            rules_.Opened(fd, path);
        }
        return fd;
    }

    int StatAt(int folder, const char* name, struct stat& status, int flags) override
    {
        return rules_.Fails(Call::Lstat, rules_.PathIn(folder, name)) ? -1
                                                                      : FileSystem::StatAt(folder, name, status, flags);
    }

    int AccessAt(int folder, const char* name, int mode, int flags) override
    {
        const std::string path = rules_.PathIn(folder, name);
        // A file is proved writable so, and a folder the same way.
        if ((mode & W_OK) != 0 && rules_.Fails(Call::OpenForWriting, path)) {
            return -1;
        }
        return FileSystem::AccessAt(folder, name, mode, flags);
    }

    int MakeFolderAt(int folder, const char* name, mode_t mode) override
    {
        return rules_.Fails(Call::MakeFolder, rules_.PathIn(folder, name))
                   ? -1
                   : FileSystem::MakeFolderAt(folder, name, mode);
    }

    int UnlinkAt(int folder, const char* name, int flags) override
    {
        return rules_.Fails(Call::Unlink, rules_.PathIn(folder, name)) ? -1 : FileSystem::UnlinkAt(folder, name, flags);
    }

    int RenameAt(int fromFolder, const char* from, int toFolder, const char* to) override
    {
        return rules_.Fails(Call::Rename, rules_.PathIn(fromFolder, from)) ||
                       rules_.Fails(Call::Rename, rules_.PathIn(toFolder, to))
                   ? -1
                   : FileSystem::RenameAt(fromFolder, from, toFolder, to);
    }

    int LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) override
    {
        return rules_.Fails(Call::Link, rules_.PathIn(toFolder, to))
                   ? -1
                   : FileSystem::LinkAt(fromFolder, from, toFolder, to, flags);
    }

    int OpenStep(int folder, const char* name) override
    {
        const std::string path = rules_.PathIn(folder, name);
        if (rules_.Fails(Call::Lstat, path)) {
            return -1;
        }
        const int fd = FileSystem::OpenStep(folder, name);
        if (fd >= 0) {
            rules_.Opened(fd, path);
        }
        return fd;
    }

    ssize_t ReadLinkAt(int folder, const char* name, char* buffer, std::size_t size) override
    {
        return rules_.Fails(Call::ReadLink, rules_.PathIn(folder, name))
                   ? -1
                   : FileSystem::ReadLinkAt(folder, name, buffer, size);
    }

    int ListFolder(int folder, std::vector<std::string>& names) override
    {
        return rules_.FailsOn(Call::ListFolder, folder) ? -1 : FileSystem::ListFolder(folder, names);
    }

    int Fsync(int fd) override { return rules_.FailsOn(Call::Flush, fd) ? -1 : FileSystem::Fsync(fd); }

    int Close(int fd) override
    {
        const bool fails = rules_.FailsOn(Call::Close, fd);
        const int error = errno;
        rules_.Closed(fd);
        const int result = FileSystem::Close(fd);
        if (fails) {
            errno = error;
            return -1;
        }
        return result;
    }

    int Rename(const char* from, const char* to) override
    {
        return rules_.Fails(Call::Rename, from) || rules_.Fails(Call::Rename, to) ? -1 : FileSystem::Rename(from, to);
    }

    int Unlink(const char* path) override { return rules_.Fails(Call::Unlink, path) ? -1 : FileSystem::Unlink(path); }

    int Fstat(int fd, struct stat& status) override
    {
        return rules_.FailsOn(Call::Fstat, fd) ? -1 : FileSystem::Fstat(fd, status);
    }

    int Lstat(const char* path, struct stat& status) override
    {
        return rules_.Fails(Call::Lstat, path) ? -1 : FileSystem::Lstat(path, status);
    }

    ssize_t ReadLink(const char* path, char* buffer, std::size_t size) override
    {
        return rules_.Fails(Call::ReadLink, path) ? -1 : FileSystem::ReadLink(path, buffer, size);
    }

    int Fchmod(int fd, mode_t mode) override
    {
        return rules_.FailsOn(Call::Fchmod, fd) ? -1 : FileSystem::Fchmod(fd, mode);
    }

    int Fchown(int fd, uid_t owner, gid_t group) override
    {
        return rules_.FailsOn(Call::Fchown, fd) ? -1 : FileSystem::Fchown(fd, owner, group);
    }

    int AclSet(int fd, acl_t acl) override
    {
        return rules_.FailsOn(Call::CopyAccessList, fd) ? -1 : FileSystem::AclSet(fd, acl);
    }

    int SetAttribute(int fd, const char* name, const void* value, std::size_t size) override
    {
        return rules_.FailsOn(Call::CopyAttribute, fd) ? -1 : FileSystem::SetAttribute(fd, name, value, size);
    }

    int SetLease(int fd, int type) override
    {
        return type != F_UNLCK && rules_.FailsOn(Call::Lease, fd) ? -1 : FileSystem::SetLease(fd, type);
    }

    int Clone(int to, int from) override { return rules_.FailsOn(Call::Clone, to) ? -1 : FileSystem::Clone(to, from); }

    void Pause(unsigned /*milliseconds*/) override { rules_.CountPause(); }

private:
    FailingFileSystem& rules_;
    ScopedFileSystem active_;
};

FailingFileSystem::FailingFileSystem() : seam_(std::make_unique<Seam>(*this)) {}

FailingFileSystem::~FailingFileSystem() = default;

int FailingFileSystem::CodeOf(Error error)
{
    // In the order of Error.
    static constexpr std::array<int, 10> Codes{EACCES, ENOSPC, EIO, EEXIST, EXDEV, EINTR, EPERM, EBUSY, EIO, EROFS};
    return Codes.at(static_cast<std::size_t>(error));
}

void FailingFileSystem::SetError(Error error) { errno = CodeOf(error); }

}  // namespace bootwell::test
