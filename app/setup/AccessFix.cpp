/*
 * Works out what a change was denied on and who owns it, and turns that into the sentence that
 * names the fix. DeniedAccessOf picks the path to blame: the installation's file, or, for a failed
 * copy or manifest, the bootwell-backup folder, or the installation's folder where that folder
 * does not exist yet. DeniedAccessAt then looks up the owner only when the problem is a denial.
 */
#include "app/setup/AccessFix.h"

#include "app/host/FileOwner.h"
#include "app/texts/DisplayTexts.h"
#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/files/PlatformFile.h"

namespace bootwell {

namespace {

// What a change needed in bootwell-backup: a copy of the file, the manifest.
bool InBackups(const FileProblem& problem)
{
    return problem.Error == FileError::BackupFailed || problem.Error == FileError::ManifestFailed;
}

// A backup or manifest failure counts as denied only when its system code, mapped back through
// FileProblemOf, is AccessDenied; a zero code is never mapped.
bool Denied(const FileProblem& problem)
{
    return problem.Error == FileError::AccessDenied ||
           (InBackups(problem) && problem.SystemCode != 0 &&
            FileProblemOf(problem.SystemCode).Error == FileError::AccessDenied);
}

}  // namespace

DeniedAccess DeniedAccessOf(const std::string& installDir, std::string_view file, const FileProblem& problem)
{
    if (!InBackups(problem)) {
        return DeniedAccessAt(PathIn(installDir, file), file, problem);
    }
    const std::string backups = PathIn(installDir, BackupHistory::FolderName);
    if (FileExists(backups)) {
        return DeniedAccessAt(backups, BackupHistory::FolderName, problem);
    }
    // Where it is still to be made.
    return DeniedAccessAt(installDir, WithoutTrailingSeparators(installDir), problem);
}

DeniedAccess DeniedAccessAt(const std::string& path, std::string_view what, const FileProblem& problem)
{
    if (!Denied(problem)) {
        return {};
    }
    // An owner the system cannot tell becomes "", so Known() is false and AccessFixSentence
    // returns "" for it.
    return {std::string(what), FileOwner(path).value_or("")};
}

std::string AccessFixSentence(const DisplayTexts& texts, const DeniedAccess& denied)
{
    if (!denied.Known()) {
        return {};
    }
    // An administrator owner gets its own sentence, with the same two values filled in.
    const TextId text = IsAdministratorAccount(denied.Owner) ? AccessFixAdministratorText : AccessFixText;
    return texts.Format(text, {denied.What, denied.Owner});
}

}  // namespace bootwell
