#pragma once

#include "store/files/FileProblem.h"
#include "store/files/FileSnapshot.h"

#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

class PlatformFolder;
class TargetFile;

// Where a save keeps the file it replaces: a name in a folder held open.
struct KeptFile {
    const PlatformFolder& Folder;
    std::string_view Name;
};

// Puts the file `replacement` of the target's folder in the target's place.
// With `checked`, only while the target is still that file, else
// FileChanged; `written`, when given, is then who the file is afterwards.
// Without a target it is simply moved there. On any failure the target is
// as it was, and the replacement is still under its own name. With `kept`
// (Windows), the old file is moved there and stays; should the replacement
// fail half-way, it is put back.
ReplaceOutcome PutInPlace(std::string_view replacement, const TargetFile& target, const FileSnapshot* checked,
                          FileSnapshot* written, FileProblem& problem, const KeptFile* kept = nullptr);

// Whether anything, a link too, has that name.
bool FileExists(const std::string& path);

// Keeps the target, which a save is about to replace, under the kept name,
// right after the save's check that it is still the file read and under
// its lock. On Linux the kept file is a hard link of it (nothing is written
// but the folder's entry), or where the file system refuses a link, a copy
// of the bytes as read, given everything that guards the file; `checked`
// is then who the file is, since a link changes its status time, and
// FileChanged says that it is no longer the checked file. On Windows
// nothing is done here: PutInPlace hands the name to ReplaceFileA, which
// moves the old file there.
ReplaceOutcome KeepBeforeReplacing(const TargetFile& target, const KeptFile& kept, FileSnapshot& checked,
                                   const std::vector<std::string_view>& bytesAsRead, FileProblem& problem);

// Moves the file `name` of the folder into the target's place, as
// PutInPlace moves a save's temporary file: with `checked`, only while the
// target is still that file.
ReplaceOutcome MoveInPlace(const PlatformFolder& folder, std::string_view name, const TargetFile& target,
                           const FileSnapshot* checked, FileProblem& problem);

}  // namespace bootwell
