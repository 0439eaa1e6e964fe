#include "store/TextFile.h"

#include "store/ExpectedBytes.h"
#include "store/FileSystemPosix.h"
#include "store/SaveText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;
// What a file's text is given beyond its size: the chunk that the read
// which meets the end needs, and a little more, since a file is mostly read
// to be edited and a few edits then fit in place instead of copying it.
std::size_t EditRoom(std::size_t size) { return ChunkSize + size / 256; }
// As many link hops as the kernel follows before it gives up.
constexpr int MaxLinkHops = 40;
constexpr int MaxTemporaryNameAttempts = 100;
constexpr mode_t PermissionBits = 07777;
constexpr mode_t NewFileMode = 0666;  // narrowed by the umask
constexpr mode_t PrivateMode = 0600;  // until the target's own bits are copied

// A descriptor that is closed, through the seam, when it goes away.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Discard();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { Discard(); }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // The descriptor is gone afterwards even when closing reports an error.
    bool Close() { return FileSystem::Active().Close(std::exchange(fd_, -1)) == 0; }

private:
    void Discard()
    {
        if (fd_ >= 0) {
            FileSystem::Active().Close(std::exchange(fd_, -1));
        }
    }

    int fd_ = -1;
};

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a symbolic link to the file it finally names, so that the link
// stays and that file is replaced. A missing final file is kept as named.
bool ResolveLinks(std::string& path)
{
    FileSystem& files = FileSystem::Active();
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat status {};
        if (files.Lstat(path.c_str(), status) != 0 || !S_ISLNK(status.st_mode)) {
            return true;
        }
        std::vector<char> buffer(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
        ssize_t length = 0;
        while ((length = files.ReadLink(path.c_str(), buffer.data(), buffer.size())) >= 0 &&
               static_cast<std::size_t>(length) == buffer.size()) {
            buffer.resize(buffer.size() * 2);  // the link changed under us
        }
        if (length <= 0) {
            return false;
        }
        const std::string target(buffer.data(), static_cast<std::size_t>(length));
        path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = FileSystem::Active().Write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file beside the target, removed again unless it was renamed over
// the target.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string target) : target_(std::move(target)) {}
    ~TemporaryFile()
    {
        file_ = Descriptor();
        if (!path_.empty()) {
            FileSystem::Active().Unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Create(mode_t mode)
    {
        std::random_device entropy;
        const std::string stem = FolderOf(target_) + "/." + NameOf(target_) + "." + std::to_string(getpid()) + ".";
        for (int attempt = 0; attempt < MaxTemporaryNameAttempts; ++attempt) {
            std::string candidate = stem + std::to_string(entropy()) + ".tmp";
            const int fd = FileSystem::Active().Open(candidate.c_str(),
                                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd >= 0) {
                path_ = std::move(candidate);
                file_ = Descriptor(fd);
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    int Fd() const { return file_.Get(); }
    bool Close() { return file_.Close(); }

    bool RenameOverTarget()
    {
        if (FileSystem::Active().Rename(path_.c_str(), target_.c_str()) != 0) {
            return false;
        }
        path_.clear();
        return true;
    }

private:
    std::string target_;
    std::string path_;
    Descriptor file_;
};

// So that the rename itself survives a crash. The new text is in place
// already, so a folder that cannot be flushed changes nothing for the caller.
void FlushFolder(const std::string& folder)
{
    Descriptor directory(FileSystem::Active().Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.IsOpen()) {
        FileSystem::Active().Fsync(directory.Get());
    }
}

// Hands the file's bytes on, piece by piece, up to its end: each piece is
// read into the ChunkSize bytes that room() gives. False on a read error
// or a NUL byte.
template <typename Room, typename Sink>
bool ReadAll(int fd, Room room, Sink sink)
{
    for (;;) {
        char* const chunk = room();
        const ssize_t count = FileSystem::Active().Read(fd, chunk, ChunkSize);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return false;  // a part of a file must never be written back over it
        }
        if (count == 0) {
            return true;
        }
        if (std::memchr(chunk, '\0', static_cast<std::size_t>(count)) != nullptr) {
            return false;
        }
        sink(std::string_view(chunk, static_cast<std::size_t>(count)));
    }
}

template <typename Sink>
bool ReadAll(int fd, Sink sink)
{
    std::vector<char> chunk(ChunkSize);
    return ReadAll(fd, [&] { return chunk.data(); }, sink);
}

FileSnapshot IdentityOf(const struct stat& status)
{
    FileSnapshot identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
    identity.changed = int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec;
    return identity;
}

// Whether the file at the path still is the one read. A different identity
// settles "changed" at once; "the same" takes the bytes, since two writes
// within one clock tick keep the size and the times.
Comparison CompareWithRead(const std::string& path, const FileSnapshot& asRead, const BytesAsRead& bytesAsRead,
                           FileSnapshot& now)
{
    FileSystem& files = FileSystem::Active();
    const Descriptor file(files.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen()) {
        return errno == ENOENT ? Comparison::Changed : Comparison::Unreadable;
    }
    struct stat status {};
    if (files.Fstat(file.Get(), status) != 0) {
        return Comparison::Unreadable;
    }
    now = IdentityOf(status);
    if (!now.SameIdentity(asRead)) {
        return Comparison::Changed;
    }
    const int fd = file.Get();
    ExpectedBytes expected(
        [fd](char* buffer, std::size_t size) {
            ssize_t count = 0;
            do {
                count = FileSystem::Active().Read(fd, buffer, size);
            } while (count < 0 && errno == EINTR);
            return static_cast<long>(count);
        },
        ChunkSize);
    bytesAsRead([&](std::string_view piece) { expected.Expect(piece); });
    return expected.Result();
}

// Other wizards lock the same folder for their own check and rename, so
// that two of them never both find the file unchanged and then both
// replace it. The server takes no such lock; see Replace.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : folder_(FileSystem::Active().Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (folder_.IsOpen()) {
            while (FileSystem::Active().Flock(folder_.Get(), LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    // Closing the descriptor releases the lock.

private:
    Descriptor folder_;
};

}  // namespace

ReplaceOutcome SaveText(std::string_view path, std::string_view text, const FileSnapshot* asRead,
                        const BytesAsRead* bytesAsRead, FileSnapshot* written)
{
    FileSystem& files = FileSystem::Active();
    text = text.substr(0, text.find('\0'));

    std::string target(path);
    if (!ResolveLinks(target)) {
        return ReplaceOutcome::Failed;
    }

    // The rename would replace even a read-only file, so its write
    // permission is proved first, without truncating it.
    struct stat status {};
    bool exists = false;
    {
        const Descriptor probe(files.Open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (probe.IsOpen()) {
            if (files.Fstat(probe.Get(), status) != 0 || !S_ISREG(status.st_mode)) {
                return ReplaceOutcome::Failed;
            }
            exists = true;
        } else if (errno != ENOENT) {
            return ReplaceOutcome::Failed;
        }
    }

    TemporaryFile temporary(target);
    if (!temporary.Create(exists ? PrivateMode : NewFileMode)) {
        return ReplaceOutcome::Failed;
    }
    if (exists) {
        if (files.Fchown(temporary.Fd(), status.st_uid, status.st_gid) != 0 && errno != EPERM) {
            return ReplaceOutcome::Failed;
        }
        if (files.Fchmod(temporary.Fd(), status.st_mode & PermissionBits) != 0) {
            return ReplaceOutcome::Failed;
        }
    }
    if (!WriteAll(temporary.Fd(), text) || files.Fsync(temporary.Fd()) != 0 || !temporary.Close()) {
        return ReplaceOutcome::Failed;
    }

    // The check comes last, after the slow writing and flushing, so that
    // as little time as possible lies between it and the rename. What is
    // left: the check reads the file (milliseconds for a large one), then
    // one stat shows it is still that file with the same times and size,
    // and the rename follows at once. A server that renames its own new
    // file into place between that stat and our rename loses its write,
    // and so does one that rewrites the file in place within the same
    // clock tick; nothing short of a lock the server shares can close
    // that gap of microseconds. Other wizards wait on the folder lock.
    if (asRead != nullptr) {
        const FolderLock lock(FolderOf(target));
        FileSnapshot checked;
        switch (CompareWithRead(target, *asRead, *bytesAsRead, checked)) {
        case Comparison::Unreadable:
            return ReplaceOutcome::Failed;
        case Comparison::Changed:
            return ReplaceOutcome::FileChanged;
        case Comparison::Same:
            break;
        }
        struct stat latest {};
        if (files.Lstat(target.c_str(), latest) != 0 || !IdentityOf(latest).SameIdentity(checked)) {
            return ReplaceOutcome::FileChanged;
        }
        if (!temporary.RenameOverTarget()) {
            return ReplaceOutcome::Failed;
        }
        // Who the file is now, for the next save's check; a write of the
        // server's that came in between shows there, by its bytes.
        if (written != nullptr) {
            *written = files.Lstat(target.c_str(), latest) == 0 ? IdentityOf(latest) : FileSnapshot{};
        }
    } else if (!temporary.RenameOverTarget()) {
        return ReplaceOutcome::Failed;
    }
    FlushFolder(FolderOf(target));
    return ReplaceOutcome::Replaced;
}

std::string ReadTextFile(std::string_view path, FileSnapshot* snapshot)
{
    FileSystem& files = FileSystem::Active();
    const Descriptor file(files.Open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen()) {
        return {};
    }
    // Taken before the bytes are read: a write while they are read then
    // shows as a changed file when it is saved.
    struct stat status {};
    const bool known = files.Fstat(file.Get(), status) == 0;
    std::string text;
    if (known && S_ISREG(status.st_mode) && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        text.reserve(size + EditRoom(size));
    }
    // Each piece is read straight into the text, which its caller keeps.
    std::size_t filled = 0;
    const auto room = [&] {
        text.resize(filled + ChunkSize);
        return text.data() + filled;
    };
    const auto sink = [&](std::string_view piece) { filled += piece.size(); };
    if (!ReadAll(file.Get(), room, sink)) {
        return {};
    }
    text.resize(filled);
    if (snapshot != nullptr) {
        *snapshot = known ? IdentityOf(status) : FileSnapshot{};
    }
    return text;
}

}  // namespace bootwell
