#include "store/TextFile.h"

#include "store/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;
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

}  // namespace

std::string ReadTextFile(std::string_view path)
{
    FileSystem& files = FileSystem::Active();
    const Descriptor file(files.Open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen()) {
        return {};
    }
    std::string text;
    struct stat status {};
    if (files.Fstat(file.Get(), status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        text.reserve(static_cast<std::size_t>(status.st_size));
    }
    std::vector<char> chunk(ChunkSize);
    for (;;) {
        const ssize_t count = files.Read(file.Get(), chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return {};  // a part of a file must never be written back over it
        }
        if (count == 0) {
            return text;
        }
        if (std::memchr(chunk.data(), '\0', static_cast<std::size_t>(count)) != nullptr) {
            return {};
        }
        text.append(chunk.data(), static_cast<std::size_t>(count));
    }
}

bool WriteTextFile(std::string_view path, std::string_view text)
{
    FileSystem& files = FileSystem::Active();
    text = text.substr(0, text.find('\0'));

    std::string target(path);
    if (!ResolveLinks(target)) {
        return false;
    }

    // The rename would replace even a read-only file, so its write
    // permission is proved first, without truncating it.
    struct stat status {};
    bool exists = false;
    {
        const Descriptor probe(files.Open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (probe.IsOpen()) {
            if (files.Fstat(probe.Get(), status) != 0 || !S_ISREG(status.st_mode)) {
                return false;
            }
            exists = true;
        } else if (errno != ENOENT) {
            return false;
        }
    }

    TemporaryFile temporary(target);
    if (!temporary.Create(exists ? PrivateMode : NewFileMode)) {
        return false;
    }
    if (exists) {
        if (files.Fchown(temporary.Fd(), status.st_uid, status.st_gid) != 0 && errno != EPERM) {
            return false;
        }
        if (files.Fchmod(temporary.Fd(), status.st_mode & PermissionBits) != 0) {
            return false;
        }
    }
    if (!WriteAll(temporary.Fd(), text) || files.Fsync(temporary.Fd()) != 0 || !temporary.Close() ||
        !temporary.RenameOverTarget()) {
        return false;
    }
    FlushFolder(FolderOf(target));
    return true;
}

}  // namespace bootwell
