#include "store/files/FilePlatform.h"

#include "store/files/FileSystemLinux.h"
#include "store/files/PlatformFolder.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

// As many link hops as the kernel follows before it gives up.
constexpr int MaxLinkHops = 40;
constexpr mode_t PermissionBits = 07777;
constexpr mode_t NewFileMode = 0666;  // narrowed by the umask
constexpr mode_t PrivateMode = 0600;  // until the replaced file's own bits are given
constexpr int OpenFlags = O_CLOEXEC | O_NOCTTY;
// The access list travels as such, not as the attributes that hold it.
constexpr std::string_view AccessListAttributes[] = {"system.posix_acl_access", "system.posix_acl_default"};

FileSystem& Files() { return FileSystem::Active(); }

int Fd(const PlatformFile& file) { return static_cast<int>(file.Get()); }

FileProblem ProblemOf(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return {FileError::AccessDenied, code};
    case ENOSPC:
    case EDQUOT:
        return {FileError::DiskFull, code};
    case ENOENT:
        return {FileError::Missing, code};
    case EISDIR:
    case ENXIO:  // a named pipe that nobody reads
        return {FileError::NotRegular, code};
    case EEXIST:
        return {FileError::Exists, code};
    case ENOTEMPTY:
        return {FileError::NotEmpty, code};
    case EBUSY:
    case ETXTBSY:
        return {FileError::Locked, code};
    default:
        return {FileError::Other, code};
    }
}

FileProblem LastProblem() { return ProblemOf(errno); }

FileSnapshot IdentityOf(const struct stat& status)
{
    FileSnapshot identity;
    identity.Device = status.st_dev;
    identity.Inode = status.st_ino;
    identity.Size = status.st_size;
    identity.Modified = int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
    identity.Changed = int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec;
    return identity;
}

// Opening never waits for a named pipe's other end; only a regular file is
// kept open.
PlatformFile OpenRegular(const std::string& path, int flags, FileProblem& problem)
{
    PlatformFile file(Files().Open(path.c_str(), flags | O_NONBLOCK | OpenFlags));
    if (!file.IsOpen()) {
        problem = LastProblem();
        return file;
    }
    struct stat status {};
    if (Files().Fstat(Fd(file), status) != 0) {
        problem = LastProblem();
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        problem = {FileError::NotRegular};
        return {};
    }
    problem = {};
    return file;
}

using AccessList = std::unique_ptr<std::remove_pointer_t<acl_t>, decltype([](acl_t acl) { acl_free(acl); })>;

// The value of one extended attribute, grown to whatever size it has.
bool ReadAttribute(int fd, const char* name, std::string& value)
{
    for (;;) {
        const ssize_t size = Files().GetAttribute(fd, name, nullptr, 0);
        if (size < 0) {
            return false;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = Files().GetAttribute(fd, name, value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return true;
        }
        if (errno != ERANGE) {
            return false;  // it grew in between: asked again
        }
    }
}

// The names of the file's extended attributes, NUL after each.
bool ListAttributes(int fd, std::string& names)
{
    for (;;) {
        const ssize_t size = Files().ListAttributes(fd, nullptr, 0);
        if (size < 0) {
            return false;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t listed = Files().ListAttributes(fd, names.data(), names.size());
        if (listed >= 0) {
            names.resize(static_cast<std::size_t>(listed));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
}

bool IsAccessListAttribute(std::string_view name)
{
    return std::find(std::begin(AccessListAttributes), std::end(AccessListAttributes), name) !=
           std::end(AccessListAttributes);
}

bool Unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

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

FileProblem FileProblemOf(int systemCode) { return ProblemOf(systemCode); }

FileProblem LastFileProblem() { return LastProblem(); }

std::string FileProblem::SystemMessage() const
{
    char buffer[256] = {};
    return strerror_r(SystemCode, buffer, sizeof buffer);
}

void PlatformFile::Discard() noexcept
{
    if (IsOpen()) {
        Files().Close(static_cast<int>(std::exchange(native_, Closed)));
    }
}

PlatformFile PlatformFile::OpenForReading(const std::string& path, FileProblem& problem)
{
    return OpenRegular(path, O_RDONLY, problem);
}

PlatformFile PlatformFile::OpenToReplace(const std::string& path, FileProblem& problem)
{
    // The right to write the file is asked of the kernel, which judges it
    // as it would an open for writing, without such an open: a program that
    // watches the file for writes (a server that reloads it) sees none.
    PlatformFile file = OpenRegular(path, O_RDONLY, problem);
    if (!file.IsOpen()) {
        return file;
    }
    if (Files().AccessAt(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        problem = LastProblem();
        return {};
    }
    // An append-only file passes that, and still cannot be replaced.
    int flags = 0;
    if (Files().InodeFlags(Fd(file), flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
        problem = {FileError::AccessDenied, EPERM};
        return {};
    }
    return file;
}

PlatformFile PlatformFile::CreateNew(const std::string& path, bool replacing, FileProblem& problem)
{
    PlatformFile file(
        Files().Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | OpenFlags, replacing ? PrivateMode : NewFileMode));
    problem = file.IsOpen() ? FileProblem{} : LastProblem();
    return file;
}

bool PlatformFile::Identity(FileSnapshot& identity) const
{
    struct stat status {};
    if (Files().Fstat(Fd(*this), status) != 0) {
        return false;
    }
    identity = IdentityOf(status);
    return true;
}

long PlatformFile::ReadSome(char* buffer, std::size_t size, FileProblem* problem) const
{
    ssize_t count = 0;
    do {
        count = Files().Read(Fd(*this), buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0 && problem != nullptr) {
        *problem = LastProblem();
    }
    return static_cast<long>(count);
}

bool PlatformFile::WriteAll(std::string_view text, FileProblem& problem) const
{
    while (!text.empty()) {
        const ssize_t written = Files().Write(Fd(*this), text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            problem = written == 0 ? FileProblem{FileError::DiskFull, ENOSPC} : LastProblem();
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool PlatformFile::Flush(FileProblem& problem) const
{
    if (Files().Fsync(Fd(*this)) != 0) {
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
    if (Files().Close(static_cast<int>(std::exchange(native_, Closed))) != 0) {
        problem = LastProblem();
        return false;
    }
    return true;
}

std::string ReplacedFileOf(std::string_view path, FileProblem& problem)
{
    std::string target(path);
    problem = ResolveLinks(target) ? FileProblem{} : LastProblem();
    return target;
}

struct FileAttributes::State {
    struct stat status {};
    AccessList accessList;  // none when the permission bits say it all
    std::vector<std::pair<std::string, std::string>> extended;
};

FileAttributes::FileAttributes() = default;
FileAttributes::~FileAttributes() = default;
FileAttributes::FileAttributes(FileAttributes&& other) noexcept = default;
FileAttributes& FileAttributes::operator=(FileAttributes&& other) noexcept = default;

FileProblem FileAttributes::ReadFrom(const PlatformFile& file)
{
    auto state = std::make_unique<State>();
    const int fd = Fd(file);
    if (Files().Fstat(fd, state->status) != 0) {
        return LastProblem();
    }
    const int extended = Files().AclExtended(fd);
    if (extended < 0 && !Unsupported(errno)) {
        return {FileError::AccessNotKept, errno};
    }
    if (extended == 1) {
        state->accessList.reset(Files().AclGet(fd));
        if (!state->accessList) {
            return {FileError::AccessNotKept, errno};
        }
    }
    std::string names;
    if (!ListAttributes(fd, names)) {
        if (!Unsupported(errno)) {
            return {FileError::AccessNotKept, errno};
        }
        names.clear();
    }
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        std::string name(names.c_str() + at);
        // The access list travels as such, not as the attributes that hold it.
        if (name.empty() || IsAccessListAttribute(name)) {
            continue;
        }
        std::string value;
        if (!ReadAttribute(fd, name.c_str(), value)) {
            return {FileError::AccessNotKept, errno};
        }
        state->extended.emplace_back(std::move(name), std::move(value));
    }
    state_ = std::move(state);
    return {};
}

FileProblem FileAttributes::GiveTo(const PlatformFile& file) const
{
    const int fd = Fd(file);
    const struct stat& old = state_->status;
    struct stat made {};
    if (Files().Fstat(fd, made) != 0) {
        return LastProblem();
    }
    // A file handed to the wizard's own account is one the server's account
    // may no longer read: where the owner cannot be given, nothing is saved.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && Files().Fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM) {
            return LastProblem();
        }
        return {FileError::OwnerNotKept, EPERM, std::to_string(old.st_uid) + ":" + std::to_string(old.st_gid)};
    }
    if (state_->accessList && Files().AclSet(fd, state_->accessList.get()) != 0) {
        return {FileError::AccessNotKept, errno};
    }
    for (const auto& [name, value] : state_->extended) {
        if (Files().SetAttribute(fd, name.c_str(), value.data(), value.size()) != 0) {
            // The new file may have it already: a label its folder gives it.
            const int error = errno;
            std::string given;
            if (!ReadAttribute(fd, name.c_str(), given) || given != value) {
                return {FileError::AccessNotKept, error};
            }
        }
    }
    // Last, since giving an owner clears the set-id bits and an access list
    // sets the group's.
    if (Files().Fchmod(fd, old.st_mode & PermissionBits) != 0) {
        return LastProblem();
    }
    return {};
}

FileProblem FileAttributes::ProveGivable(const std::string& folder) const
{
    // The temporary file beside the old one must be made first.
    if (Files().AccessAt(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return LastProblem();
    }
    const uid_t user = geteuid();
    if (user == 0) {
        return {};
    }
    // A new file belongs to this account and its group, or to the folder's
    // group where the folder hands its group on; GiveTo changes what
    // differs, which only the owner may do, and only to a group of its own.
    const struct stat& old = state_->status;
    struct stat folderStatus {};
    const bool groupFromFolder =
        Files().StatAt(AT_FDCWD, folder.c_str(), folderStatus, 0) == 0 && (folderStatus.st_mode & S_ISGID) != 0;
    const gid_t madeGroup = groupFromFolder ? folderStatus.st_gid : getegid();
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    const bool ownGroup = old.st_gid == madeGroup || old.st_gid == getegid() ||
                          std::find(groups.begin(), groups.end(), old.st_gid) != groups.end();
    if (old.st_uid == user && ownGroup) {
        return {};
    }
    return {FileError::OwnerNotKept, EPERM, std::to_string(old.st_uid) + ":" + std::to_string(old.st_gid)};
}

FileProblem GuardCopy(const PlatformFile& original, const PlatformFile& copy, const std::string& /*copyPath*/)
{
    FileAttributes attributes;
    const FileProblem problem = attributes.ReadFrom(original);
    return problem ? problem : attributes.GiveTo(copy);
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
        problem = LastProblem();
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
                        const BytesAsRead& bytesAsRead, FileProblem& problem)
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
    bytesAsRead([&](std::string_view piece) { written = written && copy.WriteAll(piece, problem); });
    if (!written || !copy.Flush(problem) || !copy.Close(problem)) {
        kept.Folder.Remove(kept.Name);
        return ReplaceOutcome::Failed;
    }
    return ReplaceOutcome::Replaced;
}

}  // namespace

ReplaceOutcome KeepBeforeReplacing(const std::string& target, const KeptFile& kept, FileSnapshot& checked,
                                   const BytesAsRead& bytesAsRead, FileProblem& problem)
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
        problem = LastProblem();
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
        problem = LastProblem();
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

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

bool ProcessIsRunning(unsigned long id)
{
    // 0 and what no pid_t holds would name a group or nothing at all.
    if (id == 0 || id > static_cast<unsigned long>(INT_MAX)) {
        return false;
    }
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

void PauseBeforeRetry(unsigned milliseconds) { Files().Pause(milliseconds); }

FolderLock::FolderLock(const std::string& path)
    : native_(Files().Open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

FolderLock::~FolderLock()
{
    // Closing the descriptor lets go of the lock.
    if (native_ != PlatformFile::Closed) {
        Files().Close(static_cast<int>(native_));
    }
}

bool FolderLock::TryTake()
{
    if (native_ == PlatformFile::Closed || held_) {
        return true;
    }
    for (;;) {
        if (Files().Flock(static_cast<int>(native_), LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return true;
        }
        if (errno != EINTR) {
            // Only another holder stops the save; a folder that takes no
            // locks at all is saved in as before.
            return errno != EWOULDBLOCK;
        }
    }
}

}  // namespace bootwell
