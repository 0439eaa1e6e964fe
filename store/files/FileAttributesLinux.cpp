#include "store/files/FileAttributes.h"

#include "store/files/OwnerIdentity.h"
#include "store/files/PlatformFile.h"
#include "store/files/linux/FileCalls.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bootwell {

using namespace linux_files;

namespace {

constexpr mode_t PermissionBits = 07777;
// The access list travels as such, not as the attributes that hold it.
constexpr std::string_view AccessListAttributes[] = {"system.posix_acl_access", "system.posix_acl_default"};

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

// The old file's access list, or where it had none, none beyond its mode:
// a list the file has of its own (a default its folder handed down, what
// a kept file had before) goes.
FileProblem GiveAccessList(int fd, acl_t list, mode_t mode)
{
    if (list != nullptr) {
        return Files().AclSet(fd, list) == 0 ? FileProblem{} : FileProblem{FileError::AccessNotKept, errno};
    }
    const int extended = Files().AclExtended(fd);
    if (extended <= 0) {
        return extended < 0 && !Unsupported(errno) ? FileProblem{FileError::AccessNotKept, errno} : FileProblem{};
    }
    const AccessList plain(acl_from_mode(mode));
    if (!plain || Files().AclSet(fd, plain.get()) != 0) {
        return {FileError::AccessNotKept, errno};
    }
    return {};
}

// Removes the extended attributes the file has and the old one had not. A
// label the system gives every file (security.*) may not be removable; it
// stays, as a new file's label does.
FileProblem DropAttributesNotKept(int fd, const std::vector<std::pair<std::string, std::string>>& kept)
{
    std::string names;
    if (!ListAttributes(fd, names)) {
        return Unsupported(errno) ? FileProblem{} : FileProblem{FileError::AccessNotKept, errno};
    }
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name(names.c_str() + at);
        const auto same = [&name](const auto& attribute) { return attribute.first == name; };
        if (name.empty() || IsAccessListAttribute(name) || std::any_of(kept.begin(), kept.end(), same)) {
            continue;
        }
        if (Files().RemoveAttribute(fd, name.c_str()) != 0 && errno != ENODATA && !name.starts_with("security.")) {
            return {FileError::AccessNotKept, errno};
        }
    }
    return {};
}

}  // namespace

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
        return LastFileProblem();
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

// Root acting as the installation's owner gives its own new file, through
// its own descriptor, what the file it replaces had: the one power it adds
// to the owner's.
FileProblem FileAttributes::GiveTo(const PlatformFile& file) const
{
    return OwnerIdentity::AsItself([&] { return GiveAll(Fd(file)); });
}

FileProblem FileAttributes::GiveAll(int fd) const
{
    const struct stat& old = state_->status;
    struct stat made {};
    if (Files().Fstat(fd, made) != 0) {
        return LastFileProblem();
    }
    // A file handed to the wizard's own account is one the server's account
    // may no longer read: where the owner cannot be given, nothing is saved.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && Files().Fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM) {
            return LastFileProblem();
        }
        return {FileError::OwnerNotKept, EPERM, std::to_string(old.st_uid) + ":" + std::to_string(old.st_gid)};
    }
    if (const FileProblem listed = GiveAccessList(fd, state_->accessList.get(), old.st_mode)) {
        return listed;
    }
    if (const FileProblem dropped = DropAttributesNotKept(fd, state_->extended)) {
        return dropped;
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
        return LastFileProblem();
    }
    return {};
}

FileProblem FileAttributes::ProveGivable(const PlatformFolder& folder) const
{
    // The temporary file beside the old one must be made first.
    if (const FileProblem writable = folder.ProveWritable()) {
        return writable;
    }
    const uid_t user = Files().EffectiveUser();
    if (user == 0 || OwnerIdentity::Acting()) {
        return {};
    }
    // A new file belongs to this account and its group, or to the folder's
    // group where the folder hands its group on; GiveTo changes what
    // differs, which only the owner may do, and only to a group of its own.
    const struct stat& old = state_->status;
    struct stat folderStatus {};
    const bool groupFromFolder =
        Files().Fstat(static_cast<int>(folder.Get()), folderStatus) == 0 && (folderStatus.st_mode & S_ISGID) != 0;
    const gid_t group = Files().EffectiveGroup();
    const gid_t madeGroup = groupFromFolder ? folderStatus.st_gid : group;
    std::vector<gid_t> groups;
    Files().Groups(groups);
    const bool ownGroup = old.st_gid == madeGroup || old.st_gid == group ||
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

}  // namespace bootwell
