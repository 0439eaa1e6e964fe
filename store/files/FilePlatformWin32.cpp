#include "store/files/FilePlatform.h"

#include "store/files/FileSystemWin32.h"
#include "store/files/PlatformFolder.h"

#include <aclapi.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

constexpr DWORD LargestWrite = 1U << 30;
// The running server holds a file open for a moment while it writes it. A
// step that meets such a sharing violation is tried again for about a
// second; then the save gives up and the file stays as the server left it.
constexpr int SharingAttempts = 20;
constexpr DWORD SharingPauseMilliseconds = 50;
// Reading and proving the right to write stand in nobody's way.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A file's times count in 100 nanoseconds.
constexpr int64_t NanosecondsPerTick = 100;
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::string_view BackupSuffix = ".bak";

FileSystem& Files() { return FileSystem::Active(); }

HANDLE Handle(const PlatformFile& file) { return reinterpret_cast<HANDLE>(file.Get()); }

PlatformFile::Native NativeOf(HANDLE handle) { return reinterpret_cast<PlatformFile::Native>(handle); }

bool IsSharingViolation(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

FileProblem ProblemOf(DWORD code)
{
    const int systemCode = static_cast<int>(code);
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return {FileError::AccessDenied, systemCode};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return {FileError::DiskFull, systemCode};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return {FileError::Missing, systemCode};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return {FileError::Exists, systemCode};
    case ERROR_DIR_NOT_EMPTY:
        return {FileError::NotEmpty, systemCode};
    default:
        // A file that another process kept holding through every attempt.
        return IsSharingViolation(code) ? FileProblem{FileError::Locked, systemCode}
                                        : FileProblem{FileError::Other, systemCode};
    }
}

FileProblem LastProblem() { return ProblemOf(GetLastError()); }

// Runs the step until it succeeds, fails for another reason than a file
// that another process holds, or has had its attempts; GetLastError() then
// tells why the last attempt failed.
bool Retrying(const std::function<bool()>& step)
{
    for (int attempt = 1;; ++attempt) {
        if (step()) {
            return true;
        }
        const DWORD error = GetLastError();
        if (attempt == SharingAttempts || !IsSharingViolation(error)) {
            return false;
        }
        Files().Pause(SharingPauseMilliseconds);
        SetLastError(error);
    }
}

PlatformFile OpenRetrying(const std::string& path, DWORD access, DWORD disposition, DWORD flags)
{
    PlatformFile file;
    Retrying([&] {
        file = PlatformFile(NativeOf(Files().Open(path.c_str(), access, ShareAll, disposition, flags)));
        return file.IsOpen();
    });
    return file;
}

// Who the open file is: its volume and index, its size and when it was
// last written.
bool IdentityOf(HANDLE file, FileSnapshot& identity)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!Files().Information(file, information)) {
        return false;
    }
    identity = FileSnapshot{};
    identity.Device = information.dwVolumeSerialNumber;
    identity.Inode = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    identity.Size = static_cast<int64_t>((uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow);
    const uint64_t ticks =
        (uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) | information.ftLastWriteTime.dwLowDateTime;
    identity.Modified = static_cast<int64_t>(ticks) * NanosecondsPerTick;
    return true;
}

// Only files on a disk are read or replaced: no pipe, console or device.
PlatformFile OnlyRegular(PlatformFile file, FileProblem& problem)
{
    if (file.IsOpen() && GetFileType(Handle(file)) != FILE_TYPE_DISK) {
        problem = {FileError::NotRegular};
        return {};
    }
    return file;
}

// A folder is no file to read or replace; the attributes tell before an
// open fails with a mere "access denied".
bool IsFolder(const std::string& path)
{
    const DWORD attributes = Files().Attributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The name ReplaceFileA keeps the old file under until the new one is in
// place: the temporary file's own, with its other ending.
std::string BackupNameOf(const std::string& replacement)
{
    std::string backup = replacement;
    if (backup.ends_with(TemporarySuffix)) {
        backup.resize(backup.size() - TemporarySuffix.size());
    }
    return backup + std::string(BackupSuffix);
}

// After ReplaceFileA gave up half-way, the old file is under the backup's
// name and the target's place is empty: it is put back. Should that fail
// too, both files stay where they are, and neither is removed.
void PutBack(const std::string& backup, const std::string& target)
{
    Retrying([&] { return Files().Move(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE; });
}

}  // namespace

FileProblem FileProblemOf(int systemCode) { return ProblemOf(static_cast<DWORD>(systemCode)); }

FileProblem LastFileProblem() { return LastProblem(); }

std::string FileProblem::SystemMessage() const
{
    char buffer[512] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(SystemCode), 0, buffer, static_cast<DWORD>(sizeof buffer), nullptr);
    std::string message(buffer, length);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(SystemCode) : message;
}

void PlatformFile::Discard() noexcept
{
    if (IsOpen()) {
        Files().Close(reinterpret_cast<HANDLE>(std::exchange(native_, Closed)));
    }
}

PlatformFile PlatformFile::OpenForReading(const std::string& path, FileProblem& problem)
{
    if (IsFolder(path)) {
        problem = {FileError::NotRegular};
        return {};
    }
    PlatformFile file = OpenRetrying(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    problem = file.IsOpen() ? FileProblem{} : LastProblem();
    return OnlyRegular(std::move(file), problem);
}

PlatformFile PlatformFile::OpenToReplace(const std::string& path, FileProblem& problem)
{
    // A read-only file is left alone, as the server's administrator meant.
    const DWORD attributes = Files().Attributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        problem = LastProblem();
        return {};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        problem = {FileError::NotRegular};
        return {};
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        problem = {FileError::AccessDenied, ERROR_ACCESS_DENIED};
        return {};
    }
    // The file's security may still forbid writing or replacing it.
    PlatformFile file = OpenRetrying(path, GENERIC_WRITE | DELETE, OPEN_EXISTING, 0);
    problem = file.IsOpen() ? FileProblem{} : LastProblem();
    return OnlyRegular(std::move(file), problem);
}

PlatformFile PlatformFile::CreateNew(const std::string& path, bool /*replacing*/, FileProblem& problem)
{
    PlatformFile file(NativeOf(Files().Open(path.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL)));
    problem = file.IsOpen() ? FileProblem{} : LastProblem();
    return file;
}

bool PlatformFile::Identity(FileSnapshot& identity) const { return IdentityOf(Handle(*this), identity); }

long PlatformFile::ReadSome(char* buffer, std::size_t size, FileProblem* problem) const
{
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, ReadChunkSize));
    if (!Files().Read(Handle(*this), buffer, chunk, count)) {
        if (problem != nullptr) {
            *problem = LastProblem();
        }
        return -1;
    }
    return static_cast<long>(count);
}

bool PlatformFile::WriteAll(std::string_view text, FileProblem& problem) const
{
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(text.size(), LargestWrite));
        if (!Files().Write(Handle(*this), text.data(), size, written)) {
            problem = LastProblem();
            return false;
        }
        if (written == 0) {
            problem = {FileError::DiskFull, ERROR_DISK_FULL};
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

bool PlatformFile::Flush(FileProblem& problem) const
{
    if (!Files().Flush(Handle(*this))) {
        problem = LastProblem();
        return false;
    }
    return true;
}

bool PlatformFile::Close(FileProblem& problem)
{
    if (!IsOpen()) {
        return true;
    }
    if (!Files().Close(reinterpret_cast<HANDLE>(std::exchange(native_, Closed)))) {
        problem = LastProblem();
        return false;
    }
    return true;
}

std::string ReplacedFileOf(std::string_view path, FileProblem& problem)
{
    problem = {};
    return std::string(path);
}

// ReplaceFileA gives the new file the old one's attributes and security.
struct FileAttributes::State {};

FileAttributes::FileAttributes() = default;
FileAttributes::~FileAttributes() = default;
FileAttributes::FileAttributes(FileAttributes&& other) noexcept = default;
FileAttributes& FileAttributes::operator=(FileAttributes&& other) noexcept = default;

FileProblem FileAttributes::ReadFrom(const PlatformFile& /*file*/) { return {}; }

FileProblem FileAttributes::GiveTo(const PlatformFile& /*file*/) const { return {}; }

// ReplaceFileA keeps them; whether the folder lets this account add the
// temporary file would take the folder's access list evaluated against the
// account's token, which only the save itself settles.
FileProblem FileAttributes::ProveGivable(const std::string& /*folder*/) const { return {}; }

// The copy is made in another folder, whose access list it would take: it
// gets the original's own instead, as it stands. (Its owner stays this
// account: giving another owner takes a privilege a setup need not hold.)
FileProblem GuardCopy(const PlatformFile& original, const PlatformFile& /*copy*/, const std::string& copyPath)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(Handle(original), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        return {FileError::AccessNotKept, static_cast<int>(error)};
    }
    const std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, &LocalFree);
    if (!SetFileSecurityA(copyPath.c_str(), DACL_SECURITY_INFORMATION, descriptor)) {
        return {FileError::AccessNotKept, static_cast<int>(GetLastError())};
    }
    return {};
}

namespace {

// ReplaceFileA keeps the target's attributes and security, and holds the
// old file under `backup` until the new one is in place. Whether another
// process holds the target is asked first, through a handle with the rights
// a replacement takes: a ReplaceFileA that fails on a held file may leave a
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
        problem = ProblemOf(error);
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

ReplaceOutcome PutInPlace(const std::string& replacement, const std::string& target, const FileSnapshot* checked,
                          FileSnapshot* written, FileProblem& problem, const KeptFile* kept)
{
    if (checked == nullptr && Files().Attributes(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!Retrying([&] {
                return Files().Move(replacement.c_str(), target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
            })) {
            problem = LastProblem();
            return ReplaceOutcome::Failed;
        }
        return ReplaceOutcome::Replaced;
    }
    // A run keeps the old file where ReplaceFileA puts it aside: nothing is
    // copied, and the file keeps its own attributes and security there.
    const std::string backup = kept != nullptr ? PathIn(kept->Folder.Path(), kept->Name) : BackupNameOf(replacement);
    const ReplaceOutcome outcome = ReplaceHeld(replacement, target, checked, written, problem, backup);
    if (outcome == ReplaceOutcome::Replaced && kept == nullptr) {
        Files().Remove(backup.c_str());
    }
    return outcome;
}

ReplaceOutcome KeepBeforeReplacing(const std::string& /*target*/, const KeptFile& /*kept*/, FileSnapshot& /*checked*/,
                                   const BytesAsRead& /*bytesAsRead*/, FileProblem& /*problem*/)
{
    return ReplaceOutcome::Replaced;
}

ReplaceOutcome MoveInPlace(const PlatformFolder& folder, std::string_view name, const std::string& target,
                           const FileSnapshot* checked, FileProblem& problem)
{
    const std::string kept = PathIn(folder.Path(), name);
    if (checked == nullptr) {
        if (!Retrying([&] { return Files().Move(kept.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE; })) {
            problem = LastProblem();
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

bool RemoveFile(const std::string& path) { return Files().Remove(path.c_str()) != FALSE; }

bool FileExists(const std::string& path) { return Files().Attributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// MOVEFILE_WRITE_THROUGH and ReplaceFileA leave nothing for a folder to flush.
void FlushFolderOf(const std::string& /*path*/) {}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsRunning(unsigned long id)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) {
        // Another user's process cannot be opened, but runs.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

void PauseBeforeRetry(unsigned milliseconds) { Files().Pause(milliseconds); }

namespace {

// The folder's full path, in any letter case, as one number (FNV-1a).
uint64_t FolderHash(const std::string& target)
{
    std::vector<char> full(MAX_PATH);
    char* name = nullptr;
    DWORD length = GetFullPathNameA(target.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameA(target.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
    }
    const std::string folder = name != nullptr ? std::string(full.data(), name) : target;
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : folder) {
        hash = (hash ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))) * 1099511628211ULL;
    }
    return hash;
}

}  // namespace

// A named mutex per folder leaves no file behind. It lives in this
// session's own namespace, with the default security of this account, so
// that no other user's session can take it and stop every save.
FolderLock::FolderLock(const std::string& path)
{
    const std::string name = "Local\\bootwell-save-" + std::to_string(FolderHash(path));
    native_ = NativeOf(CreateMutexA(nullptr, FALSE, name.c_str()));
    if (native_ == 0) {
        native_ = PlatformFile::Closed;
    }
}

FolderLock::~FolderLock()
{
    if (native_ == PlatformFile::Closed) {
        return;
    }
    if (held_) {
        ReleaseMutex(reinterpret_cast<HANDLE>(native_));
    }
    CloseHandle(reinterpret_cast<HANDLE>(native_));
}

bool FolderLock::TryTake()
{
    if (native_ == PlatformFile::Closed || held_) {
        return true;
    }
    // An owner that ended without letting go leaves the lock to us.
    const DWORD waited = WaitForSingleObject(reinterpret_cast<HANDLE>(native_), 0);
    if (waited == WAIT_TIMEOUT) {
        return false;
    }
    held_ = waited != WAIT_FAILED;
    return true;
}

}  // namespace bootwell
