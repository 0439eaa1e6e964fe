#include "store/files/TextFile.h"

#include "path/FilePath.h"
#include "store/files/ExpectedBytes.h"
#include "store/files/FileAttributes.h"
#include "store/files/FileSteps.h"
#include "store/files/FolderLock.h"
#include "store/files/PhaseTrace.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"
#include "store/files/ProcessCheck.h"
#include "store/files/ReadLease.h"
#include "store/files/TargetFile.h"
#include "store/files/TemporaryFile.h"
#include "store/files/WriterExclusion.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

// Whether the open file still is the one read. A different identity
// settles "changed" at once; "the same" takes the bytes, since two writes
// within one clock tick keep the size and the times.
Comparison CompareWithRead(const PlatformFile& file, const AsRead& asRead, FileSnapshot& now, FileProblem& problem)
{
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

// Where the read's lease proves that nobody opened the file to write it
// since and that its name still names it, the file the lease holds open is
// the one checked, and nothing is read again: Replaced, or FileChanged
// where a writer came between the proof and the exclusion. Nothing where
// the lease proves nothing; a broken one is let go of at once.
std::optional<ReplaceOutcome> CheckByLease(const TargetFile& target, const AsRead& asRead, const PlatformFile*& current,
                                           WriterExclusion* exclusion, FileSnapshot& checked)
{
    ReadLease* lease = asRead.Lease;
    if (lease == nullptr || !lease->Held()) {
        return std::nullopt;
    }
    if (!lease->Proves(target, asRead.Snapshot, checked)) {
        lease->Release();
        return std::nullopt;
    }
    current = &lease->File();
    if (exclusion != nullptr) {
        exclusion->Take(target, *current);
        if (!lease->Unbroken()) {
            return ReplaceOutcome::FileChanged;
        }
    }
    return ReplaceOutcome::Replaced;
}

// Checks that the target is still the file read, holding it open in
// `current` from here to its replacement (the lease's file, or `opened`):
// Failed with the problem, FileChanged, or Replaced to go on, with who the
// file is now in `checked`. With `exclusion`, other writers are kept out
// first where they can be, so that none can write between the check and
// the replacement unseen.
ReplaceOutcome Check(const TargetFile& target, const AsRead& asRead, PlatformFile& opened, const PlatformFile*& current,
                     WriterExclusion* exclusion, FileSnapshot& checked, FileProblem& problem)
{
    if (const std::optional<ReplaceOutcome> leased = CheckByLease(target, asRead, current, exclusion, checked)) {
        return *leased;
    }
    opened = target.Folder().OpenFile(target.Name(), problem);
    current = &opened;
    if (!opened.IsOpen()) {
        if (problem.Error != FileError::Missing) {
            return ReplaceOutcome::Failed;
        }
        problem = {};
        return ReplaceOutcome::FileChanged;
    }
    if (exclusion != nullptr) {
        exclusion->Take(target, opened);
    }
    switch (CompareWithRead(opened, asRead, checked, problem)) {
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

// Takes the lock other wizards take too (or finds it held by this thread's
// run or undo), then checks.
ReplaceOutcome LockAndCheck(FolderLock& lock, const TargetFile& target, const AsRead& asRead, PlatformFile& opened,
                            const PlatformFile*& current, WriterExclusion* exclusion, FileSnapshot& checked,
                            FileProblem& problem)
{
    if (!lock.TakeWithinBound()) {
        problem = {FileError::Locked};
        return ReplaceOutcome::Failed;
    }
    return Check(target, asRead, opened, current, exclusion, checked, problem);
}

// A lease on the new file, taken before it is put in place (nobody else
// knows its name yet), tells the next save that nobody wrote it since.
ReadLease LeaseOnWritten(const TargetFile& target, std::string_view name)
{
    FileProblem problem;
    PlatformFile written = target.Folder().OpenFile(name, problem);
    return ReadLease::Take(written);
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

// Why a piece just read, `piece` the bytes from `offset` on, ends the
// read: a NUL byte, or the file past `limit` with it. None to go on.
FileProblem RefusedPiece(std::string_view piece, std::size_t offset, std::size_t limit)
{
    if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
        const auto at = offset + static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data());
        return {FileError::Malformed, 0, "a NUL byte at offset " + std::to_string(at)};
    }
    // It grew as it was read.
    if (offset + piece.size() > limit) {
        return {FileError::TooLarge, 0, std::to_string(limit)};
    }
    return {};
}

// The open file's bytes, read to its end, where it has no more than `limit`.
ReadResult ReadWhole(const PlatformFile& file, GrowthRoom room, std::size_t limit)
{
    ReadResult result;
    // Taken before the bytes are read: a write while they are read then
    // shows as a changed file when it is saved.
    FileSnapshot identity;
    const bool known = file.Identity(identity);
    std::string& text = result.Text;
    // A file grown past any real installation's (a sparse one of terabytes)
    // is never read: nothing would be left to work with.
    if (known && identity.Size > 0 && static_cast<uint64_t>(identity.Size) > limit) {
        return {{}, {}, {FileError::TooLarge, 0, std::to_string(limit)}};
    }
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
        const std::string_view piece(text.data() + filled, static_cast<std::size_t>(count));
        if (FileProblem refused = RefusedPiece(piece, filled, limit)) {
            return {{}, {}, std::move(refused)};
        }
        filled += piece.size();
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
        SaveResult same{ReplaceOutcome::Replaced, asRead->Snapshot, {}};
        if (asRead->Lease != nullptr) {
            same.Lease = std::move(*asRead->Lease);
        }
        return same;
    }
    std::optional<PhaseTrace> phase(std::in_place, "prove replaceable", path);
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
        RemoveLeftoversBeside(target);
    }

    TemporaryFile temporary(target, exists);
    if ((problem = temporary.Create())) {
        return result;
    }
    if (exists && (problem = attributes.GiveTo(temporary.File()))) {
        return result;
    }
    PlatformFile& file = temporary.File();
    phase.emplace("write", path);
    if (!file.WriteAll(text, problem)) {
        return result;
    }
    phase.emplace("flush", path);
    if (!file.Flush(problem) || !file.Close(problem)) {
        return result;
    }
    phase.emplace("before replacing", path);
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
        // What is left: the check asks the read's lease, or without one reads
        // the file (milliseconds for a large one), then the platform shows
        // once more that it is still that file with the same times and size,
        // and the replacement follows at once. A server that puts its own new
        // file in place within that gap loses its write, and so does one that
        // rewrites the file in place within the same clock tick where no
        // lease tells of it; nothing short of a lock the server shares can
        // close that gap of microseconds. Other wizards wait on the folder
        // lock.
        ReadLease written = LeaseOnWritten(target, temporary.Name());
        phase.emplace("check as read", path);
        FolderLock lock(target.Folder());
        PlatformFile opened;
        const PlatformFile* current = nullptr;
        WriterExclusion exclusion;
        FileSnapshot checked;
        result.Outcome = LockAndCheck(lock, target, *asRead, opened, current, kept != nullptr ? &exclusion : nullptr,
                                      checked, problem);
        if (result.Outcome != ReplaceOutcome::Replaced) {
            return result;
        }
        bool keptItself = false;
        phase.emplace("keep", path);
        if (kept != nullptr) {
            result.Outcome =
                KeepBeforeReplacing(target, *kept, *current, exclusion, checked, asRead->Pieces, keptItself, problem);
            if (result.Outcome == ReplaceOutcome::Failed) {
                problem = AsBackupProblem(problem);
            }
            if (result.Outcome != ReplaceOutcome::Replaced) {
                return result;
            }
        }
        // Who the file is afterwards is what the next save checks; a write
        // of the server's that came in between shows there, by its bytes.
        phase.emplace("replace", path);
        result.Outcome =
            PutInPlace(temporary.Name(), target, &checked, &result.Written, problem, keptItself ? kept : nullptr);
        if (kept != nullptr && result.Replaced()) {
            KeepAfterReplacing(*kept, *current, exclusion, keptItself, asRead->Pieces);
            result.OtherLinks = exclusion.OtherLinks();
        }
        if (result.Replaced()) {
            result.Lease = std::move(written);
        }
    }
    if (result.Replaced()) {
        temporary.Placed();
        phase.emplace("flush folder", path);
        // The new text is in place already, so a folder that cannot be
        // flushed changes nothing for the caller.
        target.Folder().Flush();
    }
    return result;
}

}  // namespace

// Found as a save finds the file it replaces: a link is followed only where
// a save would follow it, so that a read, in a dry run or a check too, is
// never led anywhere a save would refuse to go.
ReadResult ReadTextFile(std::string_view path, GrowthRoom room, std::size_t limit)
{
    ReadResult result;
    const TargetFile target = TargetFile::Resolve(path, result.Problem);
    if (result.Problem) {
        return result;
    }
    PlatformFile file = target.Folder().OpenFile(target.Name(), result.Problem);
    if (!file.IsOpen()) {
        return result;
    }
    // Taken before the bytes are read: a writer that opens the file while
    // they are read breaks it.
    ReadLease lease = ReadLease::Take(file);
    ReadResult read = ReadWhole(lease.Held() ? lease.File() : file, room, limit);
    if (!read.Problem) {
        read.Lease = std::move(lease);
    }
    return read;
}

ReadResult ReadOpenFile(const PlatformFile& file, std::size_t limit) { return ReadWhole(file, nullptr, limit); }

FileProblem ReadOpenFileInPieces(const PlatformFile& file, const std::function<void(std::string_view piece)>& take,
                                 std::size_t limit)
{
    FileProblem problem;
    FileSnapshot identity;
    if (file.Identity(identity) && identity.Size > 0 && static_cast<uint64_t>(identity.Size) > limit) {
        return {FileError::TooLarge, 0, std::to_string(limit)};
    }
    std::string chunk(ReadChunkSize, '\0');
    for (std::size_t offset = 0;;) {
        const long count = file.ReadSome(chunk.data(), chunk.size(), &problem);
        if (count < 0) {
            return problem;
        }
        if (count == 0) {
            return {};
        }
        const std::string_view piece(chunk.data(), static_cast<std::size_t>(count));
        if (FileProblem refused = RefusedPiece(piece, offset, limit)) {
            return refused;
        }
        take(piece);
        offset += piece.size();
    }
}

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

}  // namespace bootwell
