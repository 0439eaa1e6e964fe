#include "store/files/PlatformFolder.h"

#include "store/files/FileSystemLinux.h"
#include "store/files/PlatformFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace bootwell {

namespace {

constexpr mode_t PrivateFolderMode = 0700;
constexpr mode_t PrivateFileMode = 0600;
constexpr mode_t SharedFileMode = 0666;  // narrowed by the umask
// A folder is never entered through a link, a file never opened through
// one, and neither waits for a named pipe's other end.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int FileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int NewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

FileSystem& Files() { return FileSystem::Active(); }

int Fd(PlatformFile::Native native) { return static_cast<int>(native); }

}  // namespace

void PlatformFolder::Discard() noexcept
{
    if (IsOpen()) {
        Files().Close(Fd(std::exchange(native_, PlatformFile::Closed)));
    }
}

PlatformFolder PlatformFolder::Open(const std::string& path, FileProblem& problem)
{
    const int fd = Files().Open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    problem = fd >= 0 ? FileProblem{} : LastFileProblem();
    return fd >= 0 ? PlatformFolder(fd, path) : PlatformFolder();
}

PlatformFolder PlatformFolder::OpenFolder(std::string_view name, FileProblem& problem) const
{
    const std::string entry(name);
    const int fd = Files().OpenAt(Fd(native_), entry.c_str(), FolderFlags);
    if (fd >= 0) {
        problem = {};
        return PlatformFolder(fd, PathOf(name));
    }
    problem = LastFileProblem();
    // A link is refused as the system refuses to follow one, which says
    // more than "not a directory" of a link to a folder.
    struct stat status {};
    if (problem.SystemCode == ENOTDIR && Files().StatAt(Fd(native_), entry.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
        problem = FileProblemOf(ELOOP);
    }
    return {};
}

FileProblem PlatformFolder::MakeFolder(std::string_view name) const
{
    const std::string entry(name);
    return Files().MakeFolderAt(Fd(native_), entry.c_str(), PrivateFolderMode) == 0 ? FileProblem{} : LastFileProblem();
}

PlatformFolder::Kind PlatformFolder::KindOf(std::string_view name) const
{
    const std::string entry(name);
    struct stat status {};
    if (Files().StatAt(Fd(native_), entry.c_str(), status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Kind::Missing : Kind::Other;
    }
    if (S_ISDIR(status.st_mode)) {
        return Kind::Folder;
    }
    return S_ISREG(status.st_mode) ? Kind::File : Kind::Other;
}

std::vector<std::string> PlatformFolder::Names(FileProblem& problem) const
{
    std::vector<std::string> names;
    problem = Files().ListFolder(Fd(native_), names) == 0 ? FileProblem{} : LastFileProblem();
    return names;
}

PlatformFile PlatformFolder::OpenFile(std::string_view name, FileProblem& problem) const
{
    const std::string entry(name);
    PlatformFile file(Files().OpenAt(Fd(native_), entry.c_str(), FileFlags));
    if (!file.IsOpen()) {
        problem = LastFileProblem();
        return file;
    }
    struct stat status {};
    if (Files().Fstat(Fd(file.Get()), status) != 0) {
        problem = LastFileProblem();
        return {};
    }
    problem = S_ISREG(status.st_mode) ? FileProblem{} : FileProblem{FileError::NotRegular};
    return problem ? PlatformFile() : std::move(file);
}

PlatformFile PlatformFolder::OpenToReplace(std::string_view name, FileProblem& problem) const
{
    PlatformFile file = OpenFile(name, problem);
    if (!file.IsOpen()) {
        return file;
    }
    // A flag that binds root too is named as such (an append-only file
    // would pass the check below, and still could not be replaced).
    int flags = 0;
    if (Files().InodeFlags(Fd(file.Get()), flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
        const FileError flag = (flags & FS_IMMUTABLE_FL) != 0 ? FileError::Immutable : FileError::AppendOnly;
        problem = {flag, EPERM, PathOf(name)};
        return {};
    }
    // The right to write the file is asked of the kernel, which judges it
    // as it would an open for writing, without such an open: a program that
    // watches the file for writes (a server that reloads it) sees none.
    const std::string entry(name);
    if (Files().AccessAt(Fd(native_), entry.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
        problem = LastFileProblem();
        // Its owner, denied by the file's own mode, need only lift that.
        struct stat status {};
        if (problem.SystemCode == EACCES && Files().Fstat(Fd(file.Get()), status) == 0 &&
            status.st_uid == Files().EffectiveUser() && (status.st_mode & S_IWUSR) == 0) {
            problem = {FileError::ReadOnly, EACCES, PathOf(name)};
        }
        return {};
    }
    return file;
}

PlatformFile PlatformFolder::MakeFile(std::string_view name, FileProblem& problem, NewFile access) const
{
    const std::string entry(name);
    PlatformFile file(Files().OpenAt(Fd(native_), entry.c_str(), NewFileFlags,
                                     access == NewFile::Private ? PrivateFileMode : SharedFileMode));
    problem = file.IsOpen() ? FileProblem{} : LastFileProblem();
    return file;
}

FileProblem PlatformFolder::Remove(std::string_view name) const
{
    const std::string entry(name);
    const int flags = KindOf(name) == Kind::Folder ? AT_REMOVEDIR : 0;
    return Files().UnlinkAt(Fd(native_), entry.c_str(), flags) == 0 ? FileProblem{} : LastFileProblem();
}

FileProblem PlatformFolder::Rename(std::string_view from, std::string_view to) const
{
    const std::string source(from);
    const std::string target(to);
    const int fd = Fd(native_);
    return Files().RenameAt(fd, source.c_str(), fd, target.c_str()) == 0 ? FileProblem{} : LastFileProblem();
}

FileProblem PlatformFolder::LinkFrom(const PlatformFolder& folder, std::string_view existing,
                                     std::string_view name) const
{
    const std::string from(existing);
    const std::string to(name);
    return Files().LinkAt(Fd(folder.native_), from.c_str(), Fd(native_), to.c_str(), 0) == 0 ? FileProblem{}
                                                                                             : LastFileProblem();
}

bool LinkRefused(const FileProblem& problem)
{
    switch (problem.SystemCode) {
    case EXDEV:
    case EPERM:  // hard links protected (fs.protected_hardlinks), or none at all
    case EMLINK:
    case EOPNOTSUPP:
    case ENOSYS:
        return true;
    default:
        return false;
    }
}

FileProblem PlatformFolder::Flush() const
{
    return Files().Fsync(Fd(native_)) == 0 ? FileProblem{} : LastFileProblem();
}

FileProblem PlatformFolder::ProveWritable() const
{
    return Files().AccessAt(Fd(native_), ".", W_OK | X_OK, AT_EACCESS) == 0 ? FileProblem{} : LastFileProblem();
}

}  // namespace bootwell
