#pragma once

#include "store/files/FileProblem.h"
#include "store/files/FileSnapshot.h"

#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

class PlatformFile;
class PlatformFolder;
class TargetFile;
class WriterExclusion;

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
// (Windows, where KeepBeforeReplacing kept nothing yet), the old file is
// moved there and stays; should the replacement fail half-way, it is put
// back.
ReplaceOutcome PutInPlace(std::string_view replacement, const TargetFile& target, const FileSnapshot* checked,
                          FileSnapshot* written, FileProblem& problem, const KeptFile* kept = nullptr);

// Keeps the target, which a save is about to replace, under the kept name,
// right after the save's check that it is still the file read and under
// its lock; `current` is the target, open since that check. Where
// `exclusion` holds, nobody else can write the file, and the kept file is
// the very file replaced (`itself`): on Linux a hard link of it (nothing is
// written but the folder's entry; `checked` is then who the file is, since
// a link changes its status time, and FileChanged says that it is no longer
// the checked file); on Windows nothing is done here: PutInPlace hands the
// name to ReplaceFileW, which moves the old file there. Elsewhere the kept
// file is a copy of the bytes as read (on Linux the file's blocks shared
// first, where the file system can and they still hold those bytes), given
// everything that guards the file itself.
ReplaceOutcome KeepBeforeReplacing(const TargetFile& target, const KeptFile& kept, const PlatformFile& current,
                                   const WriterExclusion& exclusion, FileSnapshot& checked,
                                   const std::vector<std::string_view>& bytesAsRead, bool& itself,
                                   FileProblem& problem);
// Once the file is replaced: where the kept file is the file itself but the
// exclusion did not hold throughout (on Linux another opened the file, or
// gave it another name, meanwhile), a copy of the bytes as read takes its
// place, so that what undo puts back is what was read.
void KeepAfterReplacing(const KeptFile& kept, const PlatformFile& current, const WriterExclusion& exclusion,
                        bool itself, const std::vector<std::string_view>& bytesAsRead);

// Moves the file `name` of the folder into the target's place, as
// PutInPlace moves a save's temporary file: with `checked`, only while the
// target is still that file; without, only where the target is missing
// (Exists where a file took its place meanwhile).
ReplaceOutcome MoveInPlace(const PlatformFolder& folder, std::string_view name, const TargetFile& target,
                           const FileSnapshot* checked, FileProblem& problem);

}  // namespace bootwell
