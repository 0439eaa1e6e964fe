#pragma once

#include "store/files/FileProblem.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"

#include <memory>
#include <string>

namespace bootwell {

// What a replaced file has that its replacement does not get by itself:
// on Linux its owner and group, permissions, access list and other extended
// attributes; on Windows nothing, since ReplaceFileW keeps them. Read while
// the old file is open for a moment, given to the new file later (a save's
// temporary file, or the kept file that undo puts back, which so gets the
// rights of the file it replaces, not those it had before the run).
class FileAttributes {
public:
    FileAttributes();
    ~FileAttributes();
    FileAttributes(FileAttributes&& other) noexcept;
    FileAttributes& operator=(FileAttributes&& other) noexcept;

    FileProblem ReadFrom(const PlatformFile& file);
    // A file that cannot be given them all is not to take the old one's
    // place: OwnerNotKept or AccessNotKept. What the file has of its own
    // that the old one had not (an access list, an attribute) it loses.
    FileProblem GiveTo(const PlatformFile& file) const;
    // Whether GiveTo could give them to a new file made in `folder`, as far
    // as this account's rights tell without making one: on Linux the owner
    // and group, and the right to add a file to the folder.
    FileProblem ProveGivable(const PlatformFolder& folder) const;

private:
    struct State;  // FileAttributesLinux.cpp, FileAttributesWin32.cpp
    // GiveTo's steps on the new file's descriptor (Linux).
    FileProblem GiveAll(int fd) const;
    std::unique_ptr<State> state_;
};

// Gives a copy of a file what guards the file itself, since it holds the
// same text: on Linux its owner, group, permissions, access list and
// extended attributes, as a save does (OwnerNotKept, AccessNotKept when it
// cannot); on Windows its access list, which a new file elsewhere would
// otherwise take from its folder. `original` is open for reading.
FileProblem GuardCopy(const PlatformFile& original, const PlatformFile& copy, const std::string& copyPath);

}  // namespace bootwell
