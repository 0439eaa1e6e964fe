#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// Stands in as the store's active file system while it lives and makes
// chosen calls fail with a chosen error for chosen paths; every other call
// goes to the real file system. Calls on an open file are matched by the
// path it was opened with; a rename matches by either of its paths.
//
// A read-only file, as root:    FailAt(Call::OpenForWriting, path)
// An unwritable folder:         FailUnder(Call::Create, folder)
// A disk that fills up:         FailUnder(Call::Write, folder, Error::DiskFull)
// A file the server holds open: FailAt(Call::Rename, path, Error::SharingViolation)
class FailingFileSystem {
public:
    // The steps of reading and saving a file, as both platforms take them.
    enum class Call {
        OpenForReading,
        OpenForWriting,  // an existing file or folder, proved writable (asked of the system, or opened to write)
        Create,          // a new file, such as a save's temporary file
        Read,
        Write,
        Flush,   // fsync, FlushFileBuffers
        Close,   // the file is closed all the same, as close(2) does
        Rename,  // rename, ReplaceFileW, MoveFileExW
        Unlink,  // a file or an empty folder removed
        MakeFolder,
        ListFolder,
        Link,  // a hard link made, named by the new name
        // Linux only: the steps that keep the owner, the permissions, the
        // access list, the other extended attributes and links.
        Fstat,
        Lstat,  // an entry looked at as itself (lstat, fstatat, each step of a path taken alone)
        ReadLink,
        Fchmod,
        Fchown,
        CopyAccessList,  // acl_set_fd on the new file
        CopyAttribute,   // fsetxattr on the new file
        // Other writers kept out of a file: a lease taken (F_SETLEASE), on
        // Windows a handle opened that refuses to share writing.
        Lease,
        Clone,  // a file's blocks shared into a new one (FICLONE), named by the new file
        // Windows only: the look at the attributes before a save.
        Attributes,
    };
    // Why a call fails, given to it in the platform's own terms (an errno
    // value, a Windows error code); each platform's table follows this order.
    enum class Error {
        AccessDenied,
        DiskFull,
        IoError,
        NameTaken,
        CrossDevice,
        Interrupted,
        NotPermitted,
        SharingViolation,
        // Windows only, for a replace: ReplaceFileW moved the old file to
        // the backup's name, then could not move the new one into its place
        // (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2).
        ReplacementNotMoved,
        ReadOnly,  // a read-only file system
    };
    static constexpr int Always = -1;

    // The platform's code for the error (errno, GetLastError()).
    static int CodeOf(Error error);

    FailingFileSystem();
    ~FailingFileSystem();

    FailingFileSystem(const FailingFileSystem&) = delete;
    FailingFileSystem& operator=(const FailingFileSystem&) = delete;

    // Fails the call for every path that begins with the prefix, the next
    // `times` times or always.
    void FailUnder(Call call, std::string_view prefix, Error error = Error::AccessDenied, int times = Always);
    // Fails the call for exactly this path.
    void FailAt(Call call, std::string_view path, Error error = Error::AccessDenied, int times = Always);
    // Lets each write under the prefix take at most this many bytes.
    void ShortenWritesUnder(std::string_view prefix, std::size_t maxBytes);
    // A disk with room for only so many more bytes in files under the
    // prefix: a write that does not fit takes what still fits, as on a
    // filling disk, and the next one fails with Error::DiskFull.
    void FillDiskUnder(std::string_view prefix, std::size_t roomLeft);

    // Calls `action` whenever the call is made for exactly this path, just
    // before it is made (or made to fail): a test's own step at that moment.
    void OnCall(Call call, std::string_view path, std::function<void()> action);

    // How many calls were made to fail so far.
    int FailureCount() const;
    // How often a save paused before trying a held file or lock again; no
    // time passes while this file system is active.
    int Pauses() const;

    // For the platform's side: true, with the reason set as the platform
    // sets it, when a rule makes this call on this path fail.
    bool Fails(Call call, std::string_view path);
    // Open files are known by their descriptor or handle, and the calls on
    // them matched by the path they were opened with.
    void Opened(std::intptr_t file, std::string_view path);
    // The path of a name in a folder held open ("" for one not known); ""
    // or "." for the folder itself.
    std::string PathIn(std::intptr_t folder, std::string_view name) const;
    void Closed(std::intptr_t file);
    bool FailsOn(Call call, std::intptr_t file);
    // How many of `count` bytes a write on the file may take; 0 with the
    // full disk's reason set when none.
    std::size_t WritableBytes(std::intptr_t file, std::size_t count);
    void CountPause();

private:
    struct Rule {
        Call FailedCall;
        std::string Path;
        bool Prefix;
        Error FailsWith;
        int Remaining;
    };
    class Seam;  // FailingFileSystemLinux.cpp, FailingFileSystemWin32.cpp

    static void SetError(Error error);

    struct Hook {
        Call AtCall;
        std::string Path;
        std::function<void()> Action;
    };

    // Undo digests a file on a thread of its own while it reads another:
    // the seam is called from two threads at once.
    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    std::vector<Hook> hooks_;
    std::map<std::intptr_t, std::string> openPaths_;
    std::string shortWritePrefix_;
    std::size_t shortWriteBytes_ = 0;
    std::string fullDiskPrefix_;
    std::size_t roomLeft_ = 0;
    int failures_ = 0;
    int pauses_ = 0;
    std::unique_ptr<Seam> seam_;
};

}  // namespace bootwell::test
