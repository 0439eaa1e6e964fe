/*
 * Puts PlatformFile on top of the Linux file calls. ProblemOf sorts each errno into a FileError
 * kind and keeps the raw code next to it. OpenRegular opens without waiting on a pipe and then
 * uses fstat to make sure it got a regular file before returning it. Reads and writes retry when a
 * signal interrupts them, and WriteAll keeps writing until the whole text is taken. Close and
 * Discard mark the object closed before they close the descriptor.
 */
#include "store/files/PlatformFile.h"

#include "store/files/linux/FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace bootwell {

using namespace linux_files;

namespace {

// Added to every open, so the descriptor is closed when another program is executed, and opening a
// terminal never makes it the controlling one.
constexpr int OpenFlags = O_CLOEXEC | O_NOCTTY;

// Unknown codes become Other but keep their number, so SystemMessage can still describe them; for
// example, EIO gives {Other, EIO}.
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
    // O_NONBLOCK is what stops an open of a named pipe from waiting for a writer; the caller's
    // access mode, such as O_RDONLY, is kept.
    PlatformFile file(Files().Open(path.c_str(), flags | O_NONBLOCK | OpenFlags));
    if (!file.IsOpen()) {
        problem = LastProblem();
        return file;
    }
    // The status is read from the descriptor, so it describes the file actually opened even if the
    // path is changed meanwhile.
    struct stat status {};
    if (Files().Fstat(Fd(file), status) != 0) {
        problem = LastProblem();
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        problem = {FileError::NotRegular};
        return {};
    }
    // Cleared on success, so a problem left in the caller's variable from an earlier call does not
    // linger.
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
        // std::exchange marks the object Closed before close runs, so a later Discard or Close
        // finds nothing to close; close's result is dropped because a noexcept method cannot
        // report it.
        Files().Close(static_cast<int>(std::exchange(native_, Closed)));
    }
}

PlatformFile PlatformFile::OpenForReading(const std::string& path, FileProblem& problem)
{
    return OpenRegular(path, O_RDONLY, problem);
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
    // The result is -1 with the problem set on failure, or 0 at end of file; callers that pass
    // nullptr learn only the count.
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
            // A write that takes no bytes while some remain is reported as a full disk; a partial
            // write, say 4 of 10 bytes, drops those 4 and loops for the other 6.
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
    // The object is Closed even when close fails, so the error is reported once and nothing is
    // retried.
    if (Files().Close(static_cast<int>(std::exchange(native_, Closed))) != 0) {
        problem = LastProblem();
        return false;
    }
    return true;
}

bool FileExists(const std::string& path)
{
    struct stat status {};
    // Lstat does not follow links, so a dangling symbolic link still counts as existing.
    return Files().Lstat(path.c_str(), status) == 0;
}

}  // namespace bootwell
