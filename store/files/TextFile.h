#pragma once

#include "store/files/FileProblem.h"
#include "store/files/FileSnapshot.h"
#include "store/files/ReadLease.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bootwell {

struct KeptFile;
class PlatformFile;
class PlatformFolder;
class TargetFile;

// Whole-file reading and writing: the steps in TextFile.cpp, the platform's
// calls behind them in FilePlatformLinux.cpp and FilePlatformWin32.cpp.

// How much room a text read to be edited is given beyond its length, so
// that the first edits do not copy the whole text for the few bytes they add.
using GrowthRoom = std::size_t (*)(std::size_t length);

// What reading a whole file gave: its bytes, who it was when read (taken
// before the bytes, so that a write while they are read shows as a changed
// file when it is saved), and why there are none where it could not be
// read to its end. The lease, where the system granted one, was taken
// before the bytes were read and holds the file open.
struct ReadResult {
    std::string Text;
    FileSnapshot Snapshot;
    FileProblem Problem;
    ReadLease Lease{};
};

// What a save came to: whether it replaced the file, who the file is
// afterwards, and why not.
struct SaveResult {
    ReplaceOutcome Outcome = ReplaceOutcome::Failed;
    FileSnapshot Written;
    FileProblem Problem;
    // A run's save that kept the file: how many other hard links the file
    // replaced had. They still name it, with its text from before.
    unsigned OtherLinks = 0;
    // A save that checked the file first: the lease on the file it leaves
    // in place, the new one or the one read, where there is one, for the
    // next save's check.
    ReadLease Lease{};

    bool Replaced() const { return Outcome == ReplaceOutcome::Replaced; }
};

// The most a configuration file of the server may hold to be read: ten
// times and more the file of a hundred thousand mailboxes.
inline constexpr std::size_t ConfigFileLimit = std::size_t{640} << 20;

// The whole file's bytes. None when the file cannot be opened, is not a
// regular file, when reading stops with an error, when it holds a NUL
// byte (such a file must never be rewritten from a part of its content),
// or more than `limit` bytes (TooLarge, its Detail the limit). The file is
// found as a save finds it (TargetFile): a link to nothing is no missing
// file (DanglingLink), and a link a save would not follow is not followed.
// Where the system grants a read lease on it, the result holds it.
ReadResult ReadTextFile(std::string_view path, GrowthRoom room = nullptr, std::size_t limit = ConfigFileLimit);
// The same of a file open already, read from where it stands.
ReadResult ReadOpenFile(const PlatformFile& file, std::size_t limit = ConfigFileLimit);
// The same reading, refused for the same reasons, but each piece is given
// to `take` as it is read and none is kept, for a caller that needs only
// what the pieces make (a digest): a large file is then never held whole.
// A refusal may come after some pieces were given.
FileProblem ReadOpenFileInPieces(const PlatformFile& file, const std::function<void(std::string_view piece)>& take,
                                 std::size_t limit = ConfigFileLimit);

// Replaces the file atomically: a temporary file beside it, flushed to disk,
// put in its place. The file keeps what the server relies on: on Linux its
// owner and group, permissions, access list and extended attributes (a save
// that cannot give them to the new file is refused), and a symbolic link
// stays a link where it may be followed (TargetFile: DanglingLink and
// ForeignLink where not); on Windows ReplaceFileW keeps its attributes and security,
// a read-only file is never replaced, and a file that another process holds
// open is tried again for about a second. Only regular files are replaced.
// Temporary files that a wizard killed meanwhile left beside the file are
// removed. On any failure the target is untouched.
SaveResult WriteTextFile(std::string_view path, std::string_view text);

// What a run's backup adds to a save: what must be on disk before the file
// is replaced (the run's manifest), made once the new text is written and
// flushed and before the file is checked, and where the file replaced is
// kept, if anywhere (KeepBeforeReplacing), once the check has passed. A
// step that fails stops the save, which then replaces nothing (BackupFailed).
struct BackupSteps {
    std::function<FileProblem()> BeforeReplacing;
    const KeptFile* Kept = nullptr;
};

// As WriteTextFile, but only while the file still is the one read and holds
// exactly the bytes it was read with: where the read's lease proves that
// nobody opened the file to write it since and its name still names it,
// that is known without reading it again; else its bytes are compared. A text that is the one read is not
// written at all: the file stays as it is, and the save has succeeded. The check and the replacement are
// made under a lock that other wizards take too; when another program holds
// it for longer than a few seconds, the save fails as Locked.
SaveResult ReplaceTextFile(std::string_view path, std::string_view text, const AsRead& asRead,
                           const BackupSteps* backup = nullptr);

// Whether a save could replace the existing file now, proved as a save
// proves it before it writes anything: the file opens to be replaced, its
// attributes are read, and as far as this account's rights tell they could
// be given to a new file beside it. Nothing is written, made or kept open.
FileProblem ProveReplaceable(std::string_view path);
FileProblem ProveReplaceable(const TargetFile& target);

}  // namespace bootwell
