#include "store/files/FileSteps.h"

#include "path/FilePath.h"
#include "store/files/FileAttributes.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/ProcessCheck.h"
#include "store/files/TargetFile.h"
#include "store/files/WriterExclusion.h"
#include "store/files/win32/FileCalls.h"

#include <string>

namespace bootwell {

using namespace win32_files;

namespace {

constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::string_view BackupSuffix = ".bak";

// The name ReplaceFileW keeps the old file under until the new one is in
// place: the temporary file's own, with its other ending.
std::string BackupNameOf(const std::string& replacement)
{
    std::string backup = replacement;
    if (backup.ends_with(TemporarySuffix)) {
        backup.resize(backup.size() - TemporarySuffix.size());
    }
    return backup + std::string(BackupSuffix);
}

// After ReplaceFileW gave up half-way, the old file is under the backup's
// name and the target's place is empty: it is put back. Should that fail
// too, both files stay where they are, and neither is removed.
void PutBack(const std::string& backup, const std::string& target)
{
    Retrying([&] { return Files().Move(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE; });
}

}  // namespace

namespace {

// ReplaceFileW keeps the target's attributes and security, and holds the
// old file under `backup` until the new one is in place. Whether another
// process holds the target is asked first, through a handle with the rights
// a replacement takes: a ReplaceFileW that fails on a held file may leave a
// stray file of its own beside it (as Wine's does). With `checked`, that
// handle also shows the target is still the file checked, right before it
// is replaced.
ReplaceOutcome ReplaceHeld(const std::string& replacement, const std::string& target, const FileSnapshot* checked,
                           FileSnapshot* written, FileProblem& problem, const std::string& backup)
{
    bool changed = false;
    const bool replaced = Retrying([&] {
        PlatformFile held(NativeOf(Files().Open(target.c_str(), DELETE, ShareAll, OPEN_EXISTING, 0)));
        if (!held.IsOpen()) {
            changed = checked != nullptr && GetLastError() == ERROR_FILE_NOT_FOUND;
            return changed;
        }
        FileSnapshot now;
        if (checked != nullptr && (!IdentityOf(Handle(held), now) || !now.SameIdentity(*checked))) {
            changed = true;
            return true;
        }
        held = PlatformFile();
        return Files().Replace(target.c_str(), replacement.c_str(), backup.c_str()) != FALSE;
    });
    if (changed) {
        return ReplaceOutcome::FileChanged;
    }
    if (!replaced) {
        const DWORD error = GetLastError();
        problem = FileProblemOf(static_cast<int>(error));
        // The old file is under the backup's name and the new one still
        // under its own: the old one goes back. (With a backup name, a
        // replacement that could not be renamed leaves both as they were.)
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            PutBack(backup, target);
        }
        return ReplaceOutcome::Failed;
    }
    if (written != nullptr) {
        const PlatformFile now = OpenRetrying(target, GENERIC_READ, OPEN_EXISTING, 0);
        if (!now.IsOpen() || !IdentityOf(Handle(now), *written)) {
            *written = FileSnapshot{};
        }
    }
    return ReplaceOutcome::Replaced;
}

}  // namespace

ReplaceOutcome PutInPlace(std::string_view replacementName, const TargetFile& targetFile, const FileSnapshot* checked,
                          FileSnapshot* written, FileProblem& problem, const KeptFile* kept)
{
    const std::string replacement = targetFile.Folder().PathOf(replacementName);
    const std::string target = targetFile.Path();
    if (checked == nullptr && Files().Attributes(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!Retrying([&] {
                return Files().Move(replacement.c_str(), target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
            })) {
            problem = LastFileProblem();
            return ReplaceOutcome::Failed;
        }
        return ReplaceOutcome::Replaced;
    }
    // A run keeps the old file where ReplaceFileW puts it aside: nothing is
    // copied, and the file keeps its own attributes and security there.
    const std::string backup = kept != nullptr ? kept->Folder.PathOf(kept->Name) : BackupNameOf(replacement);
    const ReplaceOutcome outcome = ReplaceHeld(replacement, target, checked, written, problem, backup);
    if (outcome == ReplaceOutcome::Replaced && kept == nullptr) {
        Files().Remove(backup.c_str());
    }
    return outcome;
}

// Where no other handle writes the file, ReplaceFileW moves the very file
// into the kept name (PutInPlace); elsewhere a copy of the bytes as read is
// written there first, with the file's own access list, which a new file
// in the kept folder would not get.
ReplaceOutcome KeepBeforeReplacing(const TargetFile& /*target*/, const KeptFile& kept, const PlatformFile& current,
                                   const WriterExclusion& exclusion, FileSnapshot& /*checked*/,
                                   const std::vector<std::string_view>& bytesAsRead, bool& itself, FileProblem& problem)
{
    itself = exclusion.Held();
    if (itself) {
        return ReplaceOutcome::Replaced;
    }
    problem =
        WriteFileIn(kept.Folder, kept.Name, bytesAsRead, [&](const PlatformFile& copy, const std::string& temporary) {
            return GuardCopy(current, copy, kept.Folder.PathOf(temporary));
        });
    return problem ? ReplaceOutcome::Failed : ReplaceOutcome::Replaced;
}

// The handle that refused writers held throughout: nothing to mend.
void KeepAfterReplacing(const KeptFile& /*kept*/, const PlatformFile& /*current*/, const WriterExclusion& /*exclusion*/,
                        bool /*itself*/, const std::vector<std::string_view>& /*bytesAsRead*/)
{
}

ReplaceOutcome MoveInPlace(const PlatformFolder& folder, std::string_view name, const TargetFile& targetFile,
                           const FileSnapshot* checked, FileProblem& problem)
{
    const std::string kept = folder.PathOf(name);
    const std::string target = targetFile.Path();
    if (checked == nullptr) {
        if (!Retrying([&] { return Files().Move(kept.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE; })) {
            problem = LastFileProblem();
            return ReplaceOutcome::Failed;
        }
        return ReplaceOutcome::Replaced;
    }
    // The file that gives way is held beside the target, under a name the
    // next save removes should this one be cut off.
    const std::string backup = PathBeside(
        target, "." + NameOf(target) + "." + std::to_string(CurrentProcessId()) + ".0" + std::string(BackupSuffix));
    const ReplaceOutcome outcome = ReplaceHeld(kept, target, checked, nullptr, problem, backup);
    if (outcome == ReplaceOutcome::Replaced) {
        Files().Remove(backup.c_str());
    }
    return outcome;
}

}  // namespace bootwell
