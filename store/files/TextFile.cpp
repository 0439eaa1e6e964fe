#include "store/files/TextFile.h"

#include "path/FilePath.h"
#include "store/files/ExpectedBytes.h"
#include "store/files/FileAttributes.h"
#include "store/files/FileSteps.h"
#include "store/files/FolderLock.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/ProcessCheck.h"
#include "store/files/TargetFile.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

constexpr int MaxTemporaryNameAttempts = 100;
// What a save leaves beside the file only while it runs:
// .<name>.<process>.<number>.tmp, the new text, and on Windows
// .<name>.<process>.<number>.bak, the old one while it is being replaced.
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::string_view BackupSuffix = ".bak";

std::string LeftoverPrefix(const TargetFile& target) { return "." + target.Name() + "."; }

// The process that made a leftover's name, when the name is one of ours.
std::optional<unsigned long> LeftoverOwner(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    if (name.ends_with(TemporarySuffix)) {
        name.remove_suffix(TemporarySuffix.size());
    } else if (name.ends_with(BackupSuffix)) {
        name.remove_suffix(BackupSuffix.size());
    } else {
        return std::nullopt;
    }
    unsigned long owner = 0;
    const auto [afterOwner, ownerError] = std::from_chars(name.data(), name.data() + name.size(), owner);
    if (ownerError != std::errc() || afterOwner == name.data() + name.size() || *afterOwner != '.') {
        return std::nullopt;
    }
    const std::string_view number(afterOwner + 1, static_cast<std::size_t>(name.data() + name.size() - afterOwner - 1));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return owner;
}

// A wizard killed during a save leaves its new text beside the file. Such
// a file is removed once its process is gone, and only while the file it
// belongs to is in place: where the file is missing, a leftover may hold
// its only text.
void RemoveLeftovers(const TargetFile& target)
{
    const PlatformFolder& folder = target.Folder();
    const std::string prefix = LeftoverPrefix(target);
    const unsigned long self = CurrentProcessId();
    FileProblem unlisted;
    for (const std::string& name : folder.Names(unlisted)) {
        const std::optional<unsigned long> owner = LeftoverOwner(name, prefix);
        if (owner && *owner != self && !ProcessIsRunning(*owner) &&
            folder.KindOf(target.Name()) != PlatformFolder::Kind::Missing) {
            folder.Remove(name);
        }
    }
}

// The new text's file beside the target, removed again unless it took the
// target's place; never while the target it was to replace is missing,
// since it may then hold the only text.
class TemporaryFile {
public:
    TemporaryFile(const TargetFile& target, bool targetExists) : target_(target), targetExists_(targetExists) {}
    ~TemporaryFile()
    {
        FileProblem ignored;
        file_.Close(ignored);
        const PlatformFolder& folder = target_.Folder();
        if (!name_.empty() && (!targetExists_ || folder.KindOf(target_.Name()) != PlatformFolder::Kind::Missing)) {
            folder.Remove(name_);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    FileProblem Create()
    {
        std::random_device entropy;
        const std::string stem = LeftoverPrefix(target_) + std::to_string(CurrentProcessId()) + ".";
        // A file that replaces another is private until it is given that
        // file's rights.
        const auto access = targetExists_ ? PlatformFolder::NewFile::Private : PlatformFolder::NewFile::Shared;
        FileProblem problem;
        for (int attempt = 0; attempt < MaxTemporaryNameAttempts; ++attempt) {
            std::string candidate = stem + std::to_string(entropy()) + std::string(TemporarySuffix);
            file_ = target_.Folder().MakeFile(candidate, problem, access);
            if (file_.IsOpen()) {
                name_ = std::move(candidate);
                return {};
            }
            if (problem.Error != FileError::Exists) {
                return problem;
            }
        }
        return problem;
    }

    PlatformFile& File() { return file_; }
    const std::string& Name() const { return name_; }
    // It is the target now.
    void Placed() { name_.clear(); }

private:
    const TargetFile& target_;
    bool targetExists_;
    std::string name_;
    PlatformFile file_;
};

// Whether the file at the path still is the one read. A different identity
// settles "changed" at once; "the same" takes the bytes, since two writes
// within one clock tick keep the size and the times.
Comparison CompareWithRead(const TargetFile& target, const AsRead& asRead, FileSnapshot& now, FileProblem& problem)
{
    const PlatformFile file = target.Folder().OpenFile(target.Name(), problem);
    if (!file.IsOpen()) {
        return problem.Error == FileError::Missing ? Comparison::Changed : Comparison::Unreadable;
    }
    if (!file.Identity(now)) {
        problem = {FileError::Other};
        return Comparison::Unreadable;
    }
    if (!now.SameIdentity(asRead.Snapshot)) {
        return Comparison::Changed;
    }
    ExpectedBytes expected(
        [&file, &problem](char* buffer, std::size_t size) { return file.ReadSome(buffer, size, &problem); },
        ReadChunkSize);
    for (const std::string_view piece : asRead.Pieces) {
        expected.Expect(piece);
    }
    return expected.Result();
}

// Takes the lock other wizards take too, then checks that the file is
// still the one read: Failed with the problem (Locked when the lock stayed
// taken), FileChanged, or Replaced to go on, with who the file is now in
// `checked`.
ReplaceOutcome LockAndCheck(FolderLock& lock, const TargetFile& target, const AsRead& asRead, FileSnapshot& checked,
                            FileProblem& problem)
{
    if (!lock.TakeWithinBound()) {
        problem = {FileError::Locked};
        return ReplaceOutcome::Failed;
    }
    switch (CompareWithRead(target, asRead, checked, problem)) {
    case Comparison::Unreadable:
        return ReplaceOutcome::Failed;
    case Comparison::Changed:
        problem = {};
        return ReplaceOutcome::FileChanged;
    case Comparison::Same:
        break;
    }
    return ReplaceOutcome::Replaced;
}

// The right to replace the file is proved first, without changing it (a
// rename would replace even a read-only file), and what the file has is
// read meanwhile. It is held open no longer: the server may be about to
// replace it itself. False with the problem set when it may not be
// replaced; a missing file may be made.
bool ProveReplaceable(const TargetFile& target, FileAttributes& attributes, bool& exists, FileProblem& problem)
{
    const PlatformFile old = target.Folder().OpenToReplace(target.Name(), problem);
    if (problem && problem.Error != FileError::Missing) {
        return false;
    }
    exists = old.IsOpen();
    problem = exists ? attributes.ReadFrom(old) : FileProblem{};
    return !problem;
}

// The open file's bytes, read to its end.
ReadResult ReadWhole(const PlatformFile& file, GrowthRoom room)
{
    ReadResult result;
    // Taken before the bytes are read: a write while they are read then
    // shows as a changed file when it is saved.
    FileSnapshot identity;
    const bool known = file.Identity(identity);
    std::string& text = result.Text;
    if (known && identity.Size > 0) {
        const auto size = static_cast<std::size_t>(identity.Size);
        // The read that meets the end needs a whole chunk.
        text.reserve(size + ReadChunkSize + (room != nullptr ? room(size) : 0));
    }
    // Each piece is read straight into the text, which its caller keeps.
    std::size_t filled = 0;
    for (;;) {
        text.resize(filled + ReadChunkSize);
        const long count = file.ReadSome(text.data() + filled, ReadChunkSize, &result.Problem);
        if (count < 0) {
            return {{}, {}, result.Problem};  // a part of a file must never be written back over it
        }
        if (count == 0) {
            break;
        }
        if (std::memchr(text.data() + filled, '\0', static_cast<std::size_t>(count)) != nullptr) {
            return {{}, {}, {FileError::Malformed}};
        }
        filled += static_cast<std::size_t>(count);
    }
    text.resize(filled);
    result.Snapshot = known ? identity : FileSnapshot{};
    return result;
}

SaveResult Save(std::string_view path, std::string_view text, const AsRead* asRead, const BackupSteps* backup)
{
    SaveResult result;
    FileProblem& problem = result.Problem;
    text = text.substr(0, text.find('\0'));
    // A file that would hold its own text again is left as it is: a new
    // file in its place would tell a server that watches it of a change
    // there is not, and cut it from its other hard links.
    if (asRead != nullptr && SameAsRead(text, *asRead)) {
        return {ReplaceOutcome::Replaced, asRead->Snapshot, {}};
    }
    const TargetFile target = TargetFile::Resolve(path, problem);
    if (problem) {
        return result;
    }
    FileAttributes attributes;
    bool exists = false;
    if (!ProveReplaceable(target, attributes, exists, problem)) {
        return result;
    }
    if (exists) {
        RemoveLeftovers(target);
    }

    TemporaryFile temporary(target, exists);
    if ((problem = temporary.Create())) {
        return result;
    }
    if (exists && (problem = attributes.GiveTo(temporary.File()))) {
        return result;
    }
    PlatformFile& file = temporary.File();
    if (!file.WriteAll(text, problem) || !file.Flush(problem) || !file.Close(problem)) {
        return result;
    }
    if (backup != nullptr && backup->BeforeReplacing && (problem = backup->BeforeReplacing())) {
        problem = AsBackupProblem(problem);
        return result;
    }
    const KeptFile* kept = backup != nullptr ? backup->Kept : nullptr;

    if (asRead == nullptr) {
        result.Outcome = PutInPlace(temporary.Name(), target, nullptr, nullptr, problem);
    } else {
        // The check comes last, after the slow writing and flushing, so that
        // as little time as possible lies between it and the replacement.
        // What is left: the check reads the file (milliseconds for a large
        // one), then the platform shows once more that it is still that file
        // with the same times and size, and the replacement follows at once.
        // A server that puts its own new file in place within that gap loses
        // its write, and so does one that rewrites the file in place within
        // the same clock tick; nothing short of a lock the server shares can
        // close that gap of microseconds. Other wizards wait on the folder
        // lock.
        FolderLock lock(target.Folder());
        FileSnapshot checked;
        if ((result.Outcome = LockAndCheck(lock, target, *asRead, checked, problem)) != ReplaceOutcome::Replaced) {
            return result;
        }
        if (kept != nullptr) {
            result.Outcome = KeepBeforeReplacing(target, *kept, checked, asRead->Pieces, problem);
            if (result.Outcome == ReplaceOutcome::Failed) {
                problem = AsBackupProblem(problem);
            }
            if (result.Outcome != ReplaceOutcome::Replaced) {
                return result;
            }
        }
        // Who the file is afterwards is what the next save checks; a write
        // of the server's that came in between shows there, by its bytes.
        result.Outcome = PutInPlace(temporary.Name(), target, &checked, &result.Written, problem, kept);
    }
    if (result.Replaced()) {
        temporary.Placed();
        // The new text is in place already, so a folder that cannot be
        // flushed changes nothing for the caller.
        target.Folder().Flush();
    }
    return result;
}

}  // namespace

ReadResult ReadTextFile(std::string_view path, GrowthRoom room)
{
    ReadResult result;
    const PlatformFile file = PlatformFile::OpenForReading(std::string(path), result.Problem);
    if (!file.IsOpen()) {
        // A link to nothing is no missing file: a save would refuse it.
        if (result.Problem.Error == FileError::Missing) {
            FileProblem resolved;
            TargetFile::Resolve(path, resolved);
            if (resolved.Error == FileError::DanglingLink) {
                result.Problem = resolved;
            }
        }
        return result;
    }
    return ReadWhole(file, room);
}

ReadResult ReadOpenFile(const PlatformFile& file) { return ReadWhole(file, nullptr); }

SaveResult WriteTextFile(std::string_view path, std::string_view text) { return Save(path, text, nullptr, nullptr); }

FileProblem ProveReplaceable(std::string_view path)
{
    FileProblem problem;
    const TargetFile target = TargetFile::Resolve(path, problem);
    return problem ? problem : ProveReplaceable(target);
}

FileProblem ProveReplaceable(const TargetFile& target)
{
    FileAttributes attributes;
    bool exists = false;
    FileProblem problem;
    if (!ProveReplaceable(target, attributes, exists, problem)) {
        return problem;
    }
    if (!exists) {
        return {FileError::Missing};
    }
    return attributes.ProveGivable(target.Folder());
}

SaveResult ReplaceTextFile(std::string_view path, std::string_view text, const AsRead& asRead,
                           const BackupSteps* backup)
{
    return Save(path, text, &asRead, backup);
}

SaveResult RestoreFile(const TargetFile& target, const AsRead* asRead, const PlatformFolder& folder,
                       std::string_view name)
{
    SaveResult result;
    FileProblem& problem = result.Problem;
    if (asRead == nullptr) {
        result.Outcome = MoveInPlace(folder, name, target, nullptr, problem);
    } else {
        FolderLock lock(target.Folder());
        FileSnapshot checked;
        if ((result.Outcome = LockAndCheck(lock, target, *asRead, checked, problem)) != ReplaceOutcome::Replaced) {
            return result;
        }
        result.Outcome = MoveInPlace(folder, name, target, &checked, problem);
    }
    if (result.Replaced()) {
        target.Folder().Flush();
        folder.Flush();
    }
    return result;
}

}  // namespace bootwell
