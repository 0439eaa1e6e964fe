#pragma once

#include "path/FilePath.h"
#include "store/files/FileProblem.h"
#include "store/files/TextFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bootwell {

struct KeptFile;

// The platform's side of reading and saving a file: the steps TextFile.cpp
// puts together, each made of the calls of the file-system seam
// (FilePlatformLinux.cpp, FilePlatformWin32.cpp). Every step that fails
// says why in a FileProblem.

// An open file: a descriptor, or a Windows HANDLE; closed when it goes away.
class PlatformFile {
public:
    using Native = std::intptr_t;
    // -1 is both a closed descriptor and INVALID_HANDLE_VALUE.
    static constexpr Native Closed = -1;

    PlatformFile() = default;
    explicit PlatformFile(Native native) : native_(native) {}
    PlatformFile(PlatformFile&& other) noexcept : native_(std::exchange(other.native_, Closed)) {}
    PlatformFile& operator=(PlatformFile&& other) noexcept
    {
        if (this != &other) {
            Discard();
            native_ = std::exchange(other.native_, Closed);
        }
        return *this;
    }
    ~PlatformFile() { Discard(); }

    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;

    // Opening never blocks (a named pipe waits for no writer) and takes only
    // regular files; a file another process holds is waited for a little.
    static PlatformFile OpenForReading(const std::string& path, FileProblem& problem);
    // An existing file, opened with the rights that replacing it takes,
    // which proves them without changing it. Missing when there is none.
    static PlatformFile OpenToReplace(const std::string& path, FileProblem& problem);
    // A file of that name that did not exist; Exists when the name is taken.
    // `replacing` an existing file, it is private until CarryOver gives it
    // that file's permissions.
    static PlatformFile CreateNew(const std::string& path, bool replacing, FileProblem& problem);

    bool IsOpen() const { return native_ != Closed; }
    Native Get() const { return native_; }

    // Who the file is now.
    bool Identity(FileSnapshot& identity) const;
    // Up to `size` bytes; 0 at the end, below 0 on an error, which
    // `problem`, when given, then tells.
    long ReadSome(char* buffer, std::size_t size, FileProblem* problem = nullptr) const;
    bool WriteAll(std::string_view text, FileProblem& problem) const;
    bool Flush(FileProblem& problem) const;
    // The file is closed afterwards even when closing reports an error.
    bool Close(FileProblem& problem);

private:
    void Discard() noexcept;

    Native native_ = Closed;
};

// The platform's error code (errno, GetLastError()) in the store's terms,
// and the last one the calling thread met.
FileProblem FileProblemOf(int systemCode);
FileProblem LastFileProblem();

// What a file's text is read in: each read takes one chunk.
inline constexpr std::size_t ReadChunkSize = 64 * 1024;

// The file that saving `path` replaces: on Linux a symbolic link is
// followed to the file it finally names, so that the link stays.
std::string ReplacedFileOf(std::string_view path, FileProblem& problem);

// What a replaced file has that its replacement does not get by itself:
// on Linux its owner and group, permissions, access list and other extended
// attributes; on Windows nothing, since ReplaceFileA keeps them. Read while
// the old file is open for a moment, given to the new file later.
class FileAttributes {
public:
    FileAttributes();
    ~FileAttributes();
    FileAttributes(FileAttributes&& other) noexcept;
    FileAttributes& operator=(FileAttributes&& other) noexcept;

    FileProblem ReadFrom(const PlatformFile& file);
    // A new file that cannot be given them all is not to take the old
    // one's place: OwnerNotKept or AccessNotKept.
    FileProblem GiveTo(const PlatformFile& file) const;
    // Whether GiveTo could give them to a new file made in `folder`, as far
    // as this account's rights tell without making one: on Linux the owner
    // and group, and the right to add a file to the folder.
    FileProblem ProveGivable(const std::string& folder) const;

private:
    struct State;  // FilePlatformLinux.cpp, FilePlatformWin32.cpp
    std::unique_ptr<State> state_;
};

// Gives a copy of a file what guards the file itself, since it holds the
// same text: on Linux its owner, group, permissions, access list and
// extended attributes, as a save does (OwnerNotKept, AccessNotKept when it
// cannot); on Windows its access list, which a new file elsewhere would
// otherwise take from its folder. `original` is open for reading.
FileProblem GuardCopy(const PlatformFile& original, const PlatformFile& copy, const std::string& copyPath);

// Puts `replacement` in the place of `target`. With `checked`, only while
// `target` is still that file, else FileChanged; `written`, when given, is
// then who the file is afterwards. Without a target it is simply moved
// there. On any failure the target is as it was, and the replacement is
// still under its own name. With `kept` (Windows), the old file is moved
// there and stays; should the replacement fail half-way, it is put back.
ReplaceOutcome PutInPlace(const std::string& replacement, const std::string& target, const FileSnapshot* checked,
                          FileSnapshot* written, FileProblem& problem, const KeptFile* kept = nullptr);

// Removes a file; false when it could not be.
bool RemoveFile(const std::string& path);
bool FileExists(const std::string& path);
// So that a rename survives a crash, where the platform needs it.
void FlushFolderOf(const std::string& path);
// The names of the entries in the folder.
std::vector<std::string> NamesIn(const std::string& folder);

// This process, and whether another process still runs.
unsigned long CurrentProcessId();
bool ProcessIsRunning(unsigned long id);

// Waits before a step that met a held file or lock is tried again.
void PauseBeforeRetry(unsigned milliseconds);

// The lock that wizards take, one at a time per folder, for their check
// that a file is still as read and its replacement. The server takes none.
class FolderLock {
public:
    explicit FolderLock(const std::string& path);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // One attempt, without waiting: false while another program holds the
    // lock. Where no lock can be had at all, the save goes on without it.
    bool TryTake();

private:
    PlatformFile::Native native_ = PlatformFile::Closed;
    bool held_ = false;
};

}  // namespace bootwell
