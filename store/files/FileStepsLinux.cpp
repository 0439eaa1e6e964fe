#include "store/files/FileSteps.h"

#include "store/files/ExpectedBytes.h"
#include "store/files/FileAttributes.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TargetFile.h"
#include "store/files/WriterExclusion.h"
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

// Whether the file just written holds the bytes as read, read from its start.
bool HoldsBytes(const PlatformFolder& folder, const std::string& name, const std::vector<std::string_view>& bytes)
{
    FileProblem problem;
    const PlatformFile written = folder.OpenFile(name, problem);
    if (!written.IsOpen()) {
        return false;
    }
    ExpectedBytes expected([&written](char* buffer, std::size_t size) { return written.ReadSome(buffer, size); },
                           ReadChunkSize);
    for (const std::string_view piece : bytes) {
        expected.Expect(piece);
    }
    return expected.Result() == Comparison::Same;
}

// The file's blocks shared into the kept name, nothing copied, where the
// file system can; only where they still hold the bytes as read, since a
// writer of the file may have written it since the check.
bool CloneKept(const PlatformFile& original, const KeptFile& kept, const std::vector<std::string_view>& bytes)
{
    FileProblem problem;
    std::string temporary;
    PlatformFile clone = MakeTemporaryFile(kept.Folder, kept.Name, temporary, problem);
    if (!clone.IsOpen()) {
        return false;
    }
    const bool cloned = Files().Clone(Fd(clone), Fd(original)) == 0 && !GuardCopy(original, clone, {}) &&
                        clone.Flush(problem) && clone.Close(problem) && HoldsBytes(kept.Folder, temporary, bytes) &&
                        !kept.Folder.Rename(temporary, kept.Name);
    if (!cloned) {
        clone = PlatformFile();
        kept.Folder.Remove(temporary);
    }
    return cloned;
}

// A copy of the bytes as read under the kept name, guarded as the file
// itself is: it holds the same text.
FileProblem CopyKept(const PlatformFile& original, const KeptFile& kept, const std::vector<std::string_view>& bytes)
{
    if (CloneKept(original, kept, bytes)) {
        return {};
    }
    return WriteFileIn(kept.Folder, kept.Name, bytes, [&original](const PlatformFile& copy, const std::string&) {
        return GuardCopy(original, copy, {});
    });
}

// The target's own name given to the kept one, while nobody else can write
// the file: then the kept name must be that very file, not whatever was
// renamed into the target's place meanwhile.
ReplaceOutcome LinkKept(const TargetFile& target, const KeptFile& kept, const PlatformFile& current,
                        FileSnapshot& checked, FileProblem& problem)
{
    if ((problem = kept.Folder.LinkFrom(target.Folder(), target.Name(), kept.Name))) {
        return ReplaceOutcome::Failed;
    }
    struct stat linked {};
    struct stat open {};
    const std::string name(kept.Name);
    if (Files().StatAt(static_cast<int>(kept.Folder.Get()), name.c_str(), linked, AT_SYMLINK_NOFOLLOW) != 0 ||
        Files().Fstat(Fd(current), open) != 0 || linked.st_dev != open.st_dev || linked.st_ino != open.st_ino) {
        kept.Folder.Remove(kept.Name);
        return ReplaceOutcome::FileChanged;
    }
    // The link changed the file's status time, and nothing else: who the
    // file is now is what the rename checks.
    checked = IdentityOf(open);
    return ReplaceOutcome::Replaced;
}

}  // namespace

ReplaceOutcome KeepBeforeReplacing(const TargetFile& target, const KeptFile& kept, const PlatformFile& current,
                                   const WriterExclusion& exclusion, FileSnapshot& checked,
                                   const std::vector<std::string_view>& bytesAsRead, bool& itself, FileProblem& problem)
{
    itself = false;
    if (exclusion.Held()) {
        const ReplaceOutcome linked = LinkKept(target, kept, current, checked, problem);
        if (linked == ReplaceOutcome::FileChanged || (linked == ReplaceOutcome::Failed && !LinkRefused(problem))) {
            return linked;
        }
        itself = linked == ReplaceOutcome::Replaced;
    }
    if (!itself && (problem = CopyKept(current, kept, bytesAsRead))) {
        return ReplaceOutcome::Failed;
    }
    // The kept file must outlive a crash before the old one gives way.
    if ((problem = kept.Folder.Flush())) {
        kept.Folder.Remove(kept.Name);
        return ReplaceOutcome::Failed;
    }
    return ReplaceOutcome::Replaced;
}

void KeepAfterReplacing(const KeptFile& kept, const PlatformFile& current, const WriterExclusion& exclusion,
                        bool itself, const std::vector<std::string_view>& bytesAsRead)
{
    if (!itself || exclusion.HeldThroughout()) {
        return;
    }
    // Where not even a copy can be written, the kept link stays: whoever
    // opened the file may have only read it, and undo refuses a kept file
    // that no longer holds what the manifest says.
    if (!CopyKept(current, kept, bytesAsRead)) {
        kept.Folder.Flush();
    }
}

ReplaceOutcome MoveInPlace(const PlatformFolder& folder, std::string_view name, const TargetFile& target,
                           const FileSnapshot* checked, FileProblem& problem)
{
    if (!StillChecked(target, checked)) {
        return ReplaceOutcome::FileChanged;
    }
    const std::string source(name);
    const int from = static_cast<int>(folder.Get());
    if (checked != nullptr) {
        if (Files().RenameAt(from, source.c_str(), FolderOf(target), target.Name().c_str()) != 0) {
            problem = LastFileProblem();
            return ReplaceOutcome::Failed;
        }
        return ReplaceOutcome::Replaced;
    }
    // A file put back where there was none takes the name only while it is
    // free: a new link there, then the old name gone (or left for the
    // leftover sweep, should that fail).
    if (Files().LinkAt(from, source.c_str(), FolderOf(target), target.Name().c_str(), 0) != 0) {
        problem = LastFileProblem();
        return ReplaceOutcome::Failed;
    }
    Files().UnlinkAt(from, source.c_str(), 0);
    return ReplaceOutcome::Replaced;
}

}  // namespace bootwell
