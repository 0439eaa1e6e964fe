#include "store/files/FileSteps.h"

#include "store/files/FileAttributes.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TargetFile.h"
#include "store/files/linux/FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace bootwell {

using namespace linux_files;

namespace {

int FolderOf(const TargetFile& target) { return static_cast<int>(target.Folder().Get()); }

// Who the target is now, not following a link in its place.
bool Now(const TargetFile& target, FileSnapshot& now)
{
    struct stat status {};
    if (Files().StatAt(FolderOf(target), target.Name().c_str(), status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    now = IdentityOf(status);
    return true;
}

bool StillChecked(const TargetFile& target, const FileSnapshot* checked)
{
    FileSnapshot now;
    return checked == nullptr || (Now(target, now) && now.SameIdentity(*checked));
}

}  // namespace

ReplaceOutcome PutInPlace(std::string_view replacement, const TargetFile& target, const FileSnapshot* checked,
                          FileSnapshot* written, FileProblem& problem, const KeptFile* /*kept*/)
{
    if (!StillChecked(target, checked)) {
        return ReplaceOutcome::FileChanged;
    }
    if ((problem = target.Folder().Rename(replacement, target.Name()))) {
        return ReplaceOutcome::Failed;
    }
    if (written != nullptr && !Now(target, *written)) {
        *written = FileSnapshot{};
    }
    return ReplaceOutcome::Replaced;
}

namespace {

// A link the file system cannot or may not make, where a copy still can be.
bool LinkRefused(int error)
{
    return error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP ||
           error == ENOSYS;
}

// The bytes as read, in a new file of the kept folder that is guarded as
// the file itself is: it holds the same text.
ReplaceOutcome CopyKept(const TargetFile& target, const KeptFile& kept, const FileSnapshot& checked,
                        const std::vector<std::string_view>& bytesAsRead, FileProblem& problem)
{
    const PlatformFile original = target.Folder().OpenFile(target.Name(), problem);
    if (!original.IsOpen()) {
        return ReplaceOutcome::Failed;
    }
    FileSnapshot now;
    if (!original.Identity(now) || !now.SameIdentity(checked)) {
        return ReplaceOutcome::FileChanged;
    }
    PlatformFile copy = kept.Folder.MakeFile(kept.Name, problem);
    if (!copy.IsOpen()) {
        return ReplaceOutcome::Failed;
    }
    bool written = !(problem = GuardCopy(original, copy, {}));
    for (const std::string_view piece : bytesAsRead) {
        written = written && copy.WriteAll(piece, problem);
    }
    if (!written || !copy.Flush(problem) || !copy.Close(problem)) {
        kept.Folder.Remove(kept.Name);
        return ReplaceOutcome::Failed;
    }
    return ReplaceOutcome::Replaced;
}

}  // namespace

ReplaceOutcome KeepBeforeReplacing(const TargetFile& target, const KeptFile& kept, FileSnapshot& checked,
                                   const std::vector<std::string_view>& bytesAsRead, FileProblem& problem)
{
    const std::string name(kept.Name);
    const int folder = static_cast<int>(kept.Folder.Get());
    if (Files().LinkAt(FolderOf(target), target.Name().c_str(), folder, name.c_str(), 0) == 0) {
        // The link changed the file's status time, and nothing else may
        // have changed: who the file is now is what the rename checks.
        FileSnapshot now;
        Now(target, now);
        const int64_t linked = now.Changed;
        now.Changed = checked.Changed;
        if (!now.SameIdentity(checked)) {
            kept.Folder.Remove(kept.Name);
            return ReplaceOutcome::FileChanged;
        }
        checked.Changed = linked;
    } else if (!LinkRefused(errno)) {
        problem = LastFileProblem();
        return ReplaceOutcome::Failed;
    } else if (const ReplaceOutcome copied = CopyKept(target, kept, checked, bytesAsRead, problem);
               copied != ReplaceOutcome::Replaced) {
        return copied;
    }
    // The kept file must outlive a crash before the old one gives way.
    if ((problem = kept.Folder.Flush())) {
        kept.Folder.Remove(kept.Name);
        return ReplaceOutcome::Failed;
    }
    return ReplaceOutcome::Replaced;
}

ReplaceOutcome MoveInPlace(const PlatformFolder& folder, std::string_view name, const TargetFile& target,
                           const FileSnapshot* checked, FileProblem& problem)
{
    if (!StillChecked(target, checked)) {
        return ReplaceOutcome::FileChanged;
    }
    const std::string source(name);
    if (Files().RenameAt(static_cast<int>(folder.Get()), source.c_str(), FolderOf(target), target.Name().c_str()) !=
        0) {
        problem = LastFileProblem();
        return ReplaceOutcome::Failed;
    }
    return ReplaceOutcome::Replaced;
}

bool FileExists(const std::string& path)
{
    struct stat status {};
    return Files().Lstat(path.c_str(), status) == 0;
}

}  // namespace bootwell
