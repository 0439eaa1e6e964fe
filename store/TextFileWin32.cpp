#include "store/TextFile.h"

#include "store/ExpectedBytes.h"
#include "store/FileSystemWin32.h"
#include "store/SaveText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

constexpr DWORD ChunkSize = 64 * 1024;
constexpr DWORD LargestWrite = 1U << 30;
constexpr int MaxTemporaryNameAttempts = 100;
// The running server holds a file open for a moment while it writes it. A
// step that meets such a sharing violation is tried again for about a
// second; then the save gives up and the file stays as the server left it.
constexpr int SharingAttempts = 20;
constexpr DWORD SharingPauseMilliseconds = 50;
// Reading and proving the right to write stand in nobody's way.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A file's times count in 100 nanoseconds.
constexpr int64_t NanosecondsPerTick = 100;

// What a file's text is given beyond its size: the chunk that the read
// which meets the end needs, and a little more, since a file is mostly read
// to be edited and a few edits then fit in place instead of copying it.
std::size_t EditRoom(std::size_t size) { return ChunkSize + size / 256; }

// A handle that is closed, through the seam, when it goes away.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            Discard();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~FileHandle() { Discard(); }

    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // The handle is gone afterwards even when closing reports an error.
    bool Close() { return FileSystem::Active().Close(std::exchange(handle_, INVALID_HANDLE_VALUE)) != FALSE; }

private:
    void Discard()
    {
        if (IsOpen()) {
            FileSystem::Active().Close(std::exchange(handle_, INVALID_HANDLE_VALUE));
        }
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

bool IsSharingViolation(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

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
        FileSystem::Active().Pause(SharingPauseMilliseconds);
    }
}

FileHandle OpenRetrying(const std::string& path, DWORD access, DWORD disposition, DWORD flags)
{
    FileHandle file;
    Retrying([&] {
        file = FileHandle(FileSystem::Active().Open(path.c_str(), access, ShareAll, disposition, flags));
        return file.IsOpen();
    });
    return file;
}

// The file, opened with the rights that replacing it takes.
FileHandle OpenToReplace(const std::string& path)
{
    return FileHandle(FileSystem::Active().Open(path.c_str(), DELETE, ShareAll, OPEN_EXISTING, 0));
}

// Who the open file is: its volume and index, its size and when it was
// last written.
bool IdentityOf(HANDLE file, FileSnapshot& identity)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!FileSystem::Active().Information(file, information)) {
        return false;
    }
    identity = FileSnapshot{};
    identity.device = information.dwVolumeSerialNumber;
    identity.inode = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    identity.size = static_cast<int64_t>((uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow);
    const uint64_t ticks = (uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                           information.ftLastWriteTime.dwLowDateTime;
    identity.modified = static_cast<int64_t>(ticks) * NanosecondsPerTick;
    return true;
}

// Reads the open file's next bytes into the buffer: how many, or -1.
long ReadSome(HANDLE file, char* buffer, std::size_t size)
{
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, ChunkSize));
    return FileSystem::Active().Read(file, buffer, chunk, count) ? static_cast<long>(count) : -1;
}

bool WriteAll(HANDLE file, std::string_view text)
{
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(text.size(), LargestWrite));
        if (!FileSystem::Active().Write(file, text.data(), size, written) || written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

// Whether the file at the path still is the one read. A different identity
// settles "changed" at once; "the same" takes the bytes, since two writes
// within one clock tick keep the size and the times.
Comparison CompareWithRead(const std::string& path, const FileSnapshot& asRead, const BytesAsRead& bytesAsRead,
                           FileSnapshot& now)
{
    const FileHandle file = OpenRetrying(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? Comparison::Changed : Comparison::Unreadable;
    }
    if (!IdentityOf(file.Get(), now)) {
        return Comparison::Unreadable;
    }
    if (!now.SameIdentity(asRead)) {
        return Comparison::Changed;
    }
    const HANDLE handle = file.Get();
    ExpectedBytes expected([handle](char* buffer, std::size_t size) { return ReadSome(handle, buffer, size); },
                           ChunkSize);
    bytesAsRead([&](std::string_view piece) { expected.Expect(piece); });
    return expected.Result();
}

// Other wizards wait for the same folder's lock for their own check and
// replacement, so that two of them never both find the file unchanged and
// then both replace it. The server takes no such lock. A named mutex per
// folder, session-wide where the system allows it, leaves no file behind.
class FolderLock {
public:
    explicit FolderLock(const std::string& target)
    {
        const std::string name = std::to_string(FolderHash(target));
        mutex_ = CreateMutexA(nullptr, FALSE, ("Global\\bootwell-save-" + name).c_str());
        if (mutex_ == nullptr) {
            mutex_ = CreateMutexA(nullptr, FALSE, ("Local\\bootwell-save-" + name).c_str());
        }
        // An owner that ended without letting go leaves the lock to us.
        held_ = mutex_ != nullptr && WaitForSingleObject(mutex_, INFINITE) != WAIT_FAILED;
    }
    ~FolderLock()
    {
        if (held_) {
            ReleaseMutex(mutex_);
        }
        if (mutex_ != nullptr) {
            CloseHandle(mutex_);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    // The folder's full path, in any letter case, as one number (FNV-1a).
    static uint64_t FolderHash(const std::string& target)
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

    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

// A new file beside the target, removed again unless it took the target's
// place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string target) : target_(std::move(target)) {}
    ~TemporaryFile()
    {
        file_ = FileHandle();
        if (!path_.empty()) {
            FileSystem::Active().Remove(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Create()
    {
        // Named as on Linux: the target's name after a dot, in its folder.
        const std::size_t separator = target_.find_last_of("\\/");
        const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
        const std::string stem = target_.substr(0, nameStart) + "." + target_.substr(nameStart) + "." +
                                 std::to_string(GetCurrentProcessId()) + ".";
        std::random_device entropy;
        for (int attempt = 0; attempt < MaxTemporaryNameAttempts; ++attempt) {
            std::string candidate = stem + std::to_string(entropy()) + ".tmp";
            FileHandle file(FileSystem::Active().Open(candidate.c_str(), GENERIC_WRITE, 0, CREATE_NEW,
                                                      FILE_ATTRIBUTE_NORMAL));
            if (file.IsOpen()) {
                path_ = std::move(candidate);
                file_ = std::move(file);
                return true;
            }
            if (GetLastError() != ERROR_FILE_EXISTS) {
                return false;
            }
        }
        return false;
    }

    HANDLE Handle() const { return file_.Get(); }
    bool Close() { return file_.Close(); }

    // ReplaceFileA keeps the target's attributes and security. Whether
    // another process holds the target is asked first, through a handle
    // with the rights a replacement takes: a ReplaceFileA that fails on a
    // held file may leave a stray file of its own beside it (as Wine's
    // does). With `checked`, that handle also shows the target is still
    // the file checked, right before it is replaced.
    ReplaceOutcome ReplaceTarget(const FileSnapshot* checked)
    {
        bool changed = false;
        const bool replaced = Retrying([&] {
            FileHandle held = OpenToReplace(target_);
            if (!held.IsOpen()) {
                return false;
            }
            FileSnapshot now;
            if (checked != nullptr && (!IdentityOf(held.Get(), now) || !now.SameIdentity(*checked))) {
                changed = true;
                return true;
            }
            held = FileHandle();
            return FileSystem::Active().Replace(target_.c_str(), path_.c_str()) != FALSE;
        });
        if (changed) {
            return ReplaceOutcome::FileChanged;
        }
        if (replaced) {
            path_.clear();
            return ReplaceOutcome::Replaced;
        }
        // After these the new file still has its own name and the target
        // may be gone from its place: the new text takes it.
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            return MoveOverTarget() ? ReplaceOutcome::Replaced : ReplaceOutcome::Failed;
        }
        return ReplaceOutcome::Failed;
    }

    // For a file that does not exist yet.
    bool MoveOverTarget()
    {
        if (!Retrying([this] {
                return FileSystem::Active().Move(path_.c_str(), target_.c_str(),
                                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
            })) {
            return false;
        }
        path_.clear();
        return true;
    }

private:
    std::string target_;
    std::string path_;
    FileHandle file_;
};

}  // namespace

ReplaceOutcome SaveText(std::string_view path, std::string_view text, const FileSnapshot* asRead,
                        const BytesAsRead* bytesAsRead, FileSnapshot* written)
{
    FileSystem& files = FileSystem::Active();
    text = text.substr(0, text.find('\0'));
    const std::string target(path);

    // A read-only file is left alone, as the server's administrator meant.
    const DWORD attributes = files.Attributes(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
        return ReplaceOutcome::Failed;
    }
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return ReplaceOutcome::Failed;
    }
    // The file's security may still forbid writing or replacing it: proved
    // first, without changing it.
    if (exists && !OpenRetrying(target, GENERIC_WRITE | DELETE, OPEN_EXISTING, 0).IsOpen()) {
        return ReplaceOutcome::Failed;
    }

    TemporaryFile temporary(target);
    if (!temporary.Create() || !WriteAll(temporary.Handle(), text) || !files.Flush(temporary.Handle()) ||
        !temporary.Close()) {
        return ReplaceOutcome::Failed;
    }
    if (asRead == nullptr) {
        if (!exists) {
            return temporary.MoveOverTarget() ? ReplaceOutcome::Replaced : ReplaceOutcome::Failed;
        }
        return temporary.ReplaceTarget(nullptr);
    }

    // The check comes last, after the slow writing and flushing, so that
    // as little time as possible lies between it and the replacement. What
    // is left: the check reads the file (milliseconds for a large one), the
    // handle that proves nobody holds it shows it is still that file with
    // the same time and size, and ReplaceFileA follows at once. A server
    // that puts a new file in place within that gap loses its write, and so
    // does one that rewrites the file in place within the same clock tick;
    // nothing short of a lock the server shares can close it. Other wizards
    // wait on the folder lock.
    const FolderLock lock(target);
    FileSnapshot checked;
    switch (CompareWithRead(target, *asRead, *bytesAsRead, checked)) {
    case Comparison::Unreadable:
        return ReplaceOutcome::Failed;
    case Comparison::Changed:
        return ReplaceOutcome::FileChanged;
    case Comparison::Same:
        break;
    }
    const ReplaceOutcome outcome = temporary.ReplaceTarget(&checked);
    // Who the file is now, for the next save's check; a write of the
    // server's that came in between shows there, by its bytes.
    if (outcome == ReplaceOutcome::Replaced && written != nullptr) {
        const FileHandle now = OpenRetrying(target, GENERIC_READ, OPEN_EXISTING, 0);
        if (!now.IsOpen() || !IdentityOf(now.Get(), *written)) {
            *written = FileSnapshot{};
        }
    }
    return outcome;
}

std::string ReadTextFile(std::string_view path, FileSnapshot* snapshot)
{
    const FileHandle file = OpenRetrying(std::string(path), GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file.IsOpen()) {
        return {};
    }
    // Taken before the bytes are read: a write while they are read then
    // shows as a changed file when it is saved.
    FileSnapshot identity;
    const bool known = IdentityOf(file.Get(), identity);
    std::string text;
    if (known && identity.size > 0) {
        const auto size = static_cast<std::size_t>(identity.size);
        text.reserve(size + EditRoom(size));
    }
    // Each piece is read straight into the text, which its caller keeps.
    std::size_t filled = 0;
    for (;;) {
        text.resize(filled + ChunkSize);
        const long count = ReadSome(file.Get(), text.data() + filled, ChunkSize);
        if (count < 0) {
            return {};  // a part of a file must never be written back over it
        }
        if (count == 0) {
            break;
        }
        if (std::memchr(text.data() + filled, '\0', static_cast<std::size_t>(count)) != nullptr) {
            return {};
        }
        filled += static_cast<std::size_t>(count);
    }
    text.resize(filled);
    if (snapshot != nullptr) {
        *snapshot = known ? identity : FileSnapshot{};
    }
    return text;
}

}  // namespace bootwell
