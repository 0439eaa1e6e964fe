#pragma once

#include "store/files/FileProblem.h"
#include "store/files/FileSnapshot.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bootwell {

struct KeptFile;
class PlatformFolder;

// Whole-file reading and writing: the steps in TextFile.cpp, the platform's
// calls behind them in FilePlatformLinux.cpp and FilePlatformWin32.cpp.

// How much room a text read to be edited is given beyond its length, so
// that the first edits do not copy the whole text for the few bytes they add.
using GrowthRoom = std::size_t (*)(std::size_t length);

// The whole file's bytes. "" when the file cannot be opened, is not a
// regular file, when reading stops with an error, or when it holds a NUL
// byte: such a file must never be rewritten from a part of its content;
// `problem` then says why. The snapshot, when asked for, is taken before
// the bytes are read.
std::string ReadTextFile(std::string_view path, FileSnapshot* snapshot = nullptr, FileProblem* problem = nullptr,
                         GrowthRoom room = nullptr);

// Replaces the file atomically: a temporary file beside it, flushed to disk,
// put in its place. The file keeps what the server relies on: on Linux its
// owner and group, permissions, access list and extended attributes (a save
// that cannot give them to the new file is refused), and a symbolic link
// stays a link; on Windows ReplaceFileA keeps its attributes and security,
// a read-only file is never replaced, and a file that another process holds
// open is tried again for about a second. Only regular files are replaced.
// Temporary files that a wizard killed meanwhile left beside the file are
// removed. False on any failure, with the reason in `problem`, and the
// target is then untouched.
bool WriteTextFile(std::string_view path, std::string_view text, FileProblem* problem = nullptr);

// What a run's backup adds to a save: what must be on disk before the file
// is replaced (the run's manifest), made once the new text is written and
// flushed and before the file is checked, and where the file replaced is
// kept, if anywhere (KeepBeforeReplacing), once the check has passed. A
// step that fails stops the save, which then replaces nothing (BackupFailed).
struct BackupSteps {
    std::function<FileProblem()> BeforeReplacing;
    const KeptFile* Kept = nullptr;
};

// As WriteTextFile, but only while the file still is the one of the
// snapshot and holds exactly the bytes it was read with. The check and the
// replacement are made under a lock that other wizards take too; when
// another program holds it for longer than a few seconds, the save fails
// as Locked. After the replacement `written` is who the file is now.
ReplaceOutcome ReplaceTextFile(std::string_view path, std::string_view text, const FileSnapshot& asRead,
                               const BytesAsRead& bytesAsRead, FileSnapshot& written, FileProblem* problem = nullptr,
                               const BackupSteps* backup = nullptr);

// Puts the file `name` of the folder back in the place of the file at
// `path`, moving it there (nothing is written): with `asRead`, only while
// that file is still the one of the snapshot and holds exactly the bytes
// it was read with, checked under the lock as ReplaceTextFile checks;
// without, where the file is missing.
ReplaceOutcome RestoreFile(std::string_view path, const FileSnapshot* asRead, const BytesAsRead* bytesAsRead,
                           const PlatformFolder& folder, std::string_view name, FileProblem* problem = nullptr);

// Whether a save could replace the existing file now, proved as a save
// proves it before it writes anything: the file opens to be replaced, its
// attributes are read, and as far as this account's rights tell they could
// be given to a new file beside it. Nothing is written, made or kept open.
FileProblem ProveReplaceable(std::string_view path);

}  // namespace bootwell
