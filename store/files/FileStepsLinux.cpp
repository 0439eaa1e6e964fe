#include "store/files/FileSteps.h"

#include "path/FilePath.h"
#include "store/files/FileAttributes.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/linux/FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace bootwell {

using namespace linux_files;

namespace {

// As many link hops as the kernel follows before it gives up.
constexpr int MaxLinkHops = 40;

// Follows a symbolic link to the file it finally names, so that the link
// stays and that file is replaced. A missing final file is kept as named.
bool ResolveLinks(std::string& path)
{
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat status {};
        if (Files().Lstat(path.c_str(), status) != 0 || !S_ISLNK(status.st_mode)) {
            return true;
        }
        std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        ssize_t length = 0;
        while ((length = Files().ReadLink(path.c_str(), target.data(), target.size())) >= 0 &&
               static_cast<std::size_t>(length) == target.size()) {
            target.resize(target.size() * 2);  // the link changed under us
        }
        if (length <= 0) {
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

}  // namespace

std::string ReplacedFileOf(std::string_view path, FileProblem& problem)
{
    std::string target(path);
    problem = ResolveLinks(target) ? FileProblem{} : LastFileProblem();
    return target;
}

ReplaceOutcome PutInPlace(const std::string& replacement, const std::string& target, const FileSnapshot* checked,
                          FileSnapshot* written, FileProblem& problem, const KeptFile* /*kept*/)
{
    struct stat status {};
    if (checked != nullptr &&
        (Files().Lstat(target.c_str(), status) != 0 || !IdentityOf(status).SameIdentity(*checked))) {
        return ReplaceOutcome::FileChanged;
    }
    if (Files().Rename(replacement.c_str(), target.c_str()) != 0) {
        problem = LastFileProblem();
        return ReplaceOutcome::Failed;
    }
    if (written != nullptr) {
        *written = Files().Lstat(target.c_str(), status) == 0 ? IdentityOf(status) : FileSnapshot{};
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
ReplaceOutcome CopyKept(const std::string& target, const KeptFile& kept, const FileSnapshot& checked,
                        const std::vector<std::string_view>& bytesAsRead, FileProblem& problem)
{
    const PlatformFile original = PlatformFile::OpenForReading(target, problem);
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

ReplaceOutcome KeepBeforeReplacing(const std::string& target, const KeptFile& kept, FileSnapshot& checked,
                                   const std::vector<std::string_view>& bytesAsRead, FileProblem& problem)
{
    const std::string name(kept.Name);
    const int folder = static_cast<int>(kept.Folder.Get());
    if (Files().LinkAt(AT_FDCWD, target.c_str(), folder, name.c_str(), 0) == 0) {
        // The link changed the file's status time, and nothing else may
        // have changed: who the file is now is what the rename checks.
        struct stat status {};
        FileSnapshot now;
        if (Files().Lstat(target.c_str(), status) == 0) {
            now = IdentityOf(status);
        }
        now.Changed = checked.Changed;
        if (!now.SameIdentity(checked)) {
            kept.Folder.Remove(kept.Name);
            return ReplaceOutcome::FileChanged;
        }
        checked = IdentityOf(status);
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

ReplaceOutcome MoveInPlace(const PlatformFolder& folder, std::string_view name, const std::string& target,
                           const FileSnapshot* checked, FileProblem& problem)
{
    struct stat status {};
    if (checked != nullptr &&
        (Files().Lstat(target.c_str(), status) != 0 || !IdentityOf(status).SameIdentity(*checked))) {
        return ReplaceOutcome::FileChanged;
    }
    const std::string source(name);
    if (Files().RenameAt(static_cast<int>(folder.Get()), source.c_str(), AT_FDCWD, target.c_str()) != 0) {
        problem = LastFileProblem();
        return ReplaceOutcome::Failed;
    }
    return ReplaceOutcome::Replaced;
}

bool RemoveFile(const std::string& path) { return Files().Unlink(path.c_str()) == 0; }

bool FileExists(const std::string& path)
{
    struct stat status {};
    return Files().Lstat(path.c_str(), status) == 0;
}

// The new text is in place already, so a folder that cannot be flushed
// changes nothing for the caller.
void FlushFolderOf(const std::string& path)
{
    const int folder = Files().Open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        Files().Fsync(folder);
        Files().Close(folder);
    }
}

}  // namespace bootwell
