#include "store/files/TrustRule.h"

#include "store/files/linux/Accounts.h"
#include "store/files/linux/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace bootwell {

using namespace linux_files;

namespace {

constexpr uid_t Root = 0;
constexpr mode_t PermissionBits = 07777;
// Where a file has an access list, the group's bits of its mode are the
// list's mask, which caps every entry but the owner's: no entry grants
// writing where they do not.
constexpr mode_t OthersMayWrite = S_IWGRP | S_IWOTH;

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & PermissionBits));
    return text;
}

// The refusal of the file or folder whose status that is.
FileProblem Refuse(Refusal::Why why, const std::string& path, const struct stat& status, uid_t trusted)
{
    Refusal refused;
    refused.Is = why;
    refused.Path = path;
    refused.Owner = AccountName(status.st_uid);
    refused.Rights = ModeText(status.st_mode);
    refused.Trusted = AccountName(trusted);
    return FileProblem(std::move(refused));
}

}  // namespace

struct TrustRule::State {
    uid_t Owner = Root;
    gid_t Group = 0;
    uid_t Self = Root;

    bool Trusts(uid_t account) const { return account == Root || account == Owner || account == Self; }
};

TrustRule::TrustRule() : state_(std::make_shared<const State>()) {}

TrustRule TrustRule::Of(const PlatformFolder& install, FileProblem& problem)
{
    struct stat status {};
    if (Files().Fstat(static_cast<int>(install.Get()), status) != 0) {
        problem = LastFileProblem();
        return {};
    }
    problem = {};
    return TrustRule(std::make_shared<const State>(State{status.st_uid, status.st_gid, Files().EffectiveUser()}));
}

FileProblem TrustRule::JudgeOwnerAndWriters(PlatformFile::Native native, const std::string& path) const
{
    struct stat status {};
    if (Files().Fstat(static_cast<int>(native), status) != 0) {
        return LastFileProblem();
    }
    if (state_->Trusts(status.st_uid) && (status.st_mode & OthersMayWrite) == 0) {
        return {};
    }
    return Refuse(Refusal::Why::OpenToOthers, path, status, state_->Owner);
}

FileProblem TrustRule::JudgeKept(const PlatformFile& file, const std::string& path) const
{
    struct stat status {};
    if (Files().Fstat(Fd(file), status) != 0) {
        return LastFileProblem();
    }
    return status.st_nlink <= 1 ? FileProblem{} : Refuse(Refusal::Why::OtherLinks, path, status, state_->Owner);
}

// PlatformFolder makes its folders for this account alone.
FileProblem TrustRule::MakePrivateFolder(const PlatformFolder& parent, std::string_view name) const
{
    return parent.MakeFolder(name);
}

FileProblem TrustRule::HandOver(PlatformFile::Native native) const
{
    const State& state = *state_;
    if (state.Self != Root) {
        return {};  // what this account makes is its own, and trusted as such
    }
    struct stat status {};
    const int fd = static_cast<int>(native);
    if (Files().Fstat(fd, status) != 0) {
        return LastFileProblem();
    }
    if ((status.st_uid != state.Owner || status.st_gid != state.Group) &&
        Files().Fchown(fd, state.Owner, state.Group) != 0) {
        return LastFileProblem();
    }
    return {};
}

bool TrustRule::OwnedByRoot(const PlatformFolder& folder)
{
    struct stat status {};
    return Files().Fstat(static_cast<int>(folder.Get()), status) == 0 && status.st_uid == Root;
}

FileProblem TrustRule::JudgeRestore(const PlatformFolder& run, const TargetFile& target) const
{
    struct stat folder {};
    if (Files().Fstat(static_cast<int>(run.Get()), folder) != 0) {
        return LastFileProblem();
    }
    if (folder.st_uid == Root) {
        return {};
    }
    // The owner's own rights, as the kernel tells them where this process
    // acts as that account, else as the mode tells the owner's.
    const int at = static_cast<int>(target.Folder().Get());
    const auto couldWrite = [&](const char* name, const struct stat& status) {
        return (status.st_uid == folder.st_uid && (status.st_mode & S_IWUSR) != 0) ||
               (Files().EffectiveUser() == folder.st_uid && Files().AccessAt(at, name, W_OK, AT_EACCESS) == 0);
    };
    struct stat file {};
    const bool there = Files().StatAt(at, target.Name().c_str(), file, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there && errno != ENOENT) {
        return LastFileProblem();
    }
    struct stat holder {};
    if (there ? couldWrite(target.Name().c_str(), file) : Files().Fstat(at, holder) == 0 && couldWrite(".", holder)) {
        return {};
    }
    Refusal refused;
    refused.Is = Refusal::Why::RestoreTarget;
    refused.Path = target.Path();
    refused.Owner = AccountName(folder.st_uid);
    refused.Target = run.Path();
    refused.Trusted = AccountName(state_->Owner);
    return FileProblem(std::move(refused));
}

}  // namespace bootwell
