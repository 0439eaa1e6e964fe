#pragma once

#include "store/FileSystem.h"

#include <cerrno>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// Stands in as the active file system while it lives and makes chosen calls
// fail with a chosen errno for chosen paths; every other call goes to the
// real file system. Calls on a descriptor are matched by the path it was
// opened with; a rename matches by either of its paths.
//
// A read-only file, as root:    FailAt(Call::OpenForWriting, path)
// An unwritable folder:         FailUnder(Call::Create, folder)
// A disk that fills up:         FailUnder(Call::Write, folder, ENOSPC)
class FailingFileSystem : public FileSystem {
public:
    enum class Call {
        OpenForReading,  // an open without O_WRONLY, O_RDWR or O_CREAT
        OpenForWriting,  // any other open
        Create,          // an open with O_CREAT only, such as a new temporary file
        Read,
        Write,
        Fsync,
        Close,  // the descriptor is closed all the same, as close(2) does
        Rename,
        Unlink,
        Fstat,
        Lstat,
        ReadLink,
        Fchmod,
        Fchown,
    };
    static constexpr int Always = -1;

    FailingFileSystem();
    ~FailingFileSystem() override;

    FailingFileSystem(const FailingFileSystem&) = delete;
    FailingFileSystem& operator=(const FailingFileSystem&) = delete;

    // Fails the call for every path that begins with the prefix, the next
    // `times` times or always.
    void FailUnder(Call call, std::string_view prefix, int error = EACCES, int times = Always);
    // Fails the call for exactly this path.
    void FailAt(Call call, std::string_view path, int error = EACCES, int times = Always);
    // Lets each write under the prefix take at most this many bytes.
    void ShortenWritesUnder(std::string_view prefix, std::size_t maxBytes);

    // How many calls were made to fail so far.
    int FailureCount() const { return failures_; }

    int Open(const char* path, int flags, mode_t mode) override;
    ssize_t Read(int fd, void* buffer, std::size_t count) override;
    ssize_t Write(int fd, const void* buffer, std::size_t count) override;
    int Fsync(int fd) override;
    int Close(int fd) override;
    int Rename(const char* from, const char* to) override;
    int Unlink(const char* path) override;
    int Fstat(int fd, struct stat& status) override;
    int Lstat(const char* path, struct stat& status) override;
    ssize_t ReadLink(const char* path, char* buffer, std::size_t size) override;
    int Fchmod(int fd, mode_t mode) override;
    int Fchown(int fd, uid_t owner, gid_t group) override;

private:
    struct Rule {
        Call call;
        std::string path;
        bool prefix;
        int error;
        int remaining;
    };

    // True, with errno set, when a rule makes this call fail.
    bool Fails(Call call, std::string_view path);
    bool FailsOnDescriptor(Call call, int fd);

    std::vector<Rule> rules_;
    std::map<int, std::string> openPaths_;
    std::string shortWritePrefix_;
    std::size_t shortWriteBytes_ = 0;
    int failures_ = 0;
    ScopedFileSystem active_;
};

}  // namespace bootwell::test
