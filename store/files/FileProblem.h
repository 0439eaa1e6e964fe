#pragma once

#include <string>
#include <utility>

namespace bootwell {

// Why a file could not be read or changed, in the terms a report gives it.
enum class FileError {
    None,
    Missing,
    NotRegular,    // a folder, a named pipe, a device: never read or replaced
    AccessDenied,  // the file or its folder may not be written (or read)
    DiskFull,
    Locked,             // another program holds the folder's lock, or the file itself
    OwnerNotKept,       // this account cannot give a new file the owner and group the old one has
    AccessNotKept,      // nor its access list or another extended attribute
    Exists,             // a new file's name is taken
    NotEmpty,           // a folder to remove holds something
    Malformed,          // read, but not a configuration file that may be changed
    ChangedEveryRound,  // the running server wrote it anew each time a change was ready
    BackupFailed,       // no copy of it could be kept before it was changed, so it was not
    Other,              // the system's message says why
};

struct FileProblem {
    FileProblem() = default;
    FileProblem(FileError why, int code = 0, std::string what = {})
        : Error(why), SystemCode(code), Detail(std::move(what))
    {
    }

    FileError Error = FileError::None;
    // The system's code (errno, GetLastError()) behind it, 0 when none.
    int SystemCode = 0;
    // OwnerNotKept: the owner and group the file has ("5002:5002"); for
    // BackupFailed the same when that is why the copy could not be made.
    std::string Detail;

    explicit operator bool() const { return Error != FileError::None; }

    // The system's own text for the code: "Permission denied", ...
    std::string SystemMessage() const;
};

}  // namespace bootwell
