#include "store/files/PlatformFile.h"

#include "store/files/linux/FileCalls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace bootwell {

using namespace linux_files;

namespace {

constexpr mode_t NewFileMode = 0666;  // narrowed by the umask
constexpr mode_t PrivateMode = 0600;  // until the replaced file's own bits are given
constexpr int OpenFlags = O_CLOEXEC | O_NOCTTY;

FileProblem ProblemOf(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return {FileError::AccessDenied, code};
    case ENOSPC:
    case EDQUOT:
        return {FileError::DiskFull, code};
    case ENOENT:
        return {FileError::Missing, code};
    case EISDIR:
    case ENXIO:  // a named pipe that nobody reads
        return {FileError::NotRegular, code};
    case EEXIST:
        return {FileError::Exists, code};
    case ENOTEMPTY:
        return {FileError::NotEmpty, code};
    case EBUSY:
    case ETXTBSY:
        return {FileError::Locked, code};
    default:
        return {FileError::Other, code};
    }
}

FileProblem LastProblem() { return ProblemOf(errno); }

// Opening never waits for a named pipe's other end; only a regular file is
// kept open.
PlatformFile OpenRegular(const std::string& path, int flags, FileProblem& problem)
{
    PlatformFile file(Files().Open(path.c_str(), flags | O_NONBLOCK | OpenFlags));
    if (!file.IsOpen()) {
        problem = LastProblem();
        return file;
    }
    struct stat status {};
    if (Files().Fstat(Fd(file), status) != 0) {
        problem = LastProblem();
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        problem = {FileError::NotRegular};
        return {};
    }
    problem = {};
    return file;
}

}  // namespace

FileProblem FileProblemOf(int systemCode) { return ProblemOf(systemCode); }

FileProblem LastFileProblem() { return LastProblem(); }

std::string FileProblem::SystemMessage() const
{
    char buffer[256] = {};
    return strerror_r(SystemCode, buffer, sizeof buffer);
}

void PlatformFile::Discard() noexcept
{
    if (IsOpen()) {
        Files().Close(static_cast<int>(std::exchange(native_, Closed)));
    }
}

PlatformFile PlatformFile::OpenForReading(const std::string& path, FileProblem& problem)
{
    return OpenRegular(path, O_RDONLY, problem);
}

PlatformFile PlatformFile::OpenToReplace(const std::string& path, FileProblem& problem)
{
    // The right to write the file is asked of the kernel, which judges it
    // as it would an open for writing, without such an open: a program that
    // watches the file for writes (a server that reloads it) sees none.
    PlatformFile file = OpenRegular(path, O_RDONLY, problem);
    if (!file.IsOpen()) {
        return file;
    }
    if (Files().AccessAt(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        problem = LastProblem();
        return {};
    }
    // An append-only file passes that, and still cannot be replaced.
    int flags = 0;
    if (Files().InodeFlags(Fd(file), flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
        problem = {FileError::AccessDenied, EPERM};
        return {};
    }
    return file;
}

PlatformFile PlatformFile::CreateNew(const std::string& path, bool replacing, FileProblem& problem)
{
    PlatformFile file(
        Files().Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | OpenFlags, replacing ? PrivateMode : NewFileMode));
    problem = file.IsOpen() ? FileProblem{} : LastProblem();
    return file;
}

bool PlatformFile::Identity(FileSnapshot& identity) const
{
    struct stat status {};
    if (Files().Fstat(Fd(*this), status) != 0) {
        return false;
    }
    identity = IdentityOf(status);
    return true;
}

long PlatformFile::ReadSome(char* buffer, std::size_t size, FileProblem* problem) const
{
    ssize_t count = 0;
    do {
        count = Files().Read(Fd(*this), buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0 && problem != nullptr) {
        *problem = LastProblem();
    }
    return static_cast<long>(count);
}

bool PlatformFile::WriteAll(std::string_view text, FileProblem& problem) const
{
    while (!text.empty()) {
        const ssize_t written = Files().Write(Fd(*this), text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            problem = written == 0 ? FileProblem{FileError::DiskFull, ENOSPC} : LastProblem();
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool PlatformFile::Flush(FileProblem& problem) const
{
    if (Files().Fsync(Fd(*this)) != 0) {
        problem = LastProblem();
        return false;
    }
    return true;
}

bool PlatformFile::Close(FileProblem& problem)
{
    if (!IsOpen()) {
        return true;
    }
    if (Files().Close(static_cast<int>(std::exchange(native_, Closed))) != 0) {
        problem = LastProblem();
        return false;
    }
    return true;
}

}  // namespace bootwell
