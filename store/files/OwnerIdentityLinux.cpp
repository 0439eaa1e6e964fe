#include "store/files/OwnerIdentity.h"

#include "store/files/linux/Accounts.h"
#include "store/files/linux/FileCalls.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

namespace bootwell {

using namespace linux_files;

namespace {

constexpr uid_t Root = 0;
// The group of an account that has none the system knows of: the kernel's
// overflow group, which grants nothing.
constexpr gid_t NoGroup = 65534;

// The owner acted as now and the group it acts with; Root while nobody
// is, and root's own group.
std::atomic<uid_t> ActingFor{Root};
std::atomic<gid_t> ActingGroup{0};
std::atomic<gid_t> OwnGroup{0};
// AsItself and a change of identity one at a time: each switches the whole
// process.
std::recursive_mutex& Switching()
{
    static std::recursive_mutex switching;
    return switching;
}

// The account's group and the groups it is a member of, as a login would
// give them; only the overflow group for an id without an account.
void GroupsOf(uid_t account, gid_t& group, std::vector<gid_t>& groups)
{
    std::vector<char> room(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(account, &entry, room.data(), room.size(), &found) != 0 || found == nullptr) {
        group = NoGroup;
        groups = {NoGroup};
        return;
    }
    group = found->pw_gid;
    int count = 64;
    groups.resize(static_cast<std::size_t>(count));
    while (getgrouplist(found->pw_name, group, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
    }
    groups.resize(static_cast<std::size_t>(count));
}

// Back to root with the groups it had.
bool BecomeRoot(gid_t group, const std::vector<gid_t>& groups)
{
    return seteuid(Root) == 0 && setegid(group) == 0 && setgroups(groups.size(), groups.data()) == 0;
}

}  // namespace

struct OwnerIdentity::State {
    uid_t Owner = Root;
    gid_t OwnerGroup = NoGroup;
    gid_t RootGroup = 0;
    std::vector<gid_t> RootGroups;
};

OwnerIdentity::OwnerIdentity() = default;

OwnerIdentity::~OwnerIdentity() { Restore(); }

OwnerIdentity::OwnerIdentity(OwnerIdentity&& other) noexcept = default;

OwnerIdentity& OwnerIdentity::operator=(OwnerIdentity&& other) noexcept
{
    if (this != &other) {
        Restore();
        state_ = std::move(other.state_);
    }
    return *this;
}

void OwnerIdentity::Restore() noexcept
{
    if (!state_) {
        return;
    }
    const std::lock_guard hold(Switching());
    BecomeRoot(state_->RootGroup, state_->RootGroups);
    ActingFor = Root;
    state_.reset();
}

bool OwnerIdentity::RunsAsRoot() { return Files().EffectiveUser() == Root || ActingFor != Root; }

bool OwnerIdentity::Acting() { return ActingFor != Root; }

OwnerIdentity OwnerIdentity::Of(const PlatformFolder& install, FileProblem& problem, std::string& owner)
{
    problem = {};
    struct stat status {};
    if (!install.IsOpen() || geteuid() != Root || ActingFor != Root ||
        Files().Fstat(static_cast<int>(install.Get()), status) != 0 || status.st_uid == Root) {
        return {};
    }
    owner = AccountName(status.st_uid);
    auto state = std::make_unique<State>();
    state->Owner = status.st_uid;
    state->RootGroup = getegid();
    const int count = getgroups(0, nullptr);
    state->RootGroups.resize(static_cast<std::size_t>(std::max(count, 0)));
    if (count < 0 || getgroups(count, state->RootGroups.data()) < 0) {
        problem = LastFileProblem();
        return {};
    }
    std::vector<gid_t> groups;
    GroupsOf(status.st_uid, state->OwnerGroup, groups);

    const std::lock_guard hold(Switching());
    if (setgroups(groups.size(), groups.data()) != 0 || setegid(state->OwnerGroup) != 0 || seteuid(state->Owner) != 0) {
        problem = LastFileProblem();
        BecomeRoot(state->RootGroup, state->RootGroups);
        return {};
    }
    ActingFor = state->Owner;
    ActingGroup = state->OwnerGroup;
    OwnGroup = state->RootGroup;
    OwnerIdentity identity;
    identity.state_ = std::move(state);
    return identity;
}

FileProblem OwnerIdentity::AsItself(const std::function<FileProblem()>& step)
{
    const std::lock_guard hold(Switching());
    const uid_t owner = ActingFor;
    if (owner == Root) {
        return step();
    }
    // The user and its group, which a file made now is given; the groups
    // stay the owner's, which root's own rights do not need.
    if (seteuid(Root) != 0 || setegid(OwnGroup) != 0) {
        const FileProblem problem = LastFileProblem();
        seteuid(owner);
        return problem;
    }
    const FileProblem problem = step();
    const int error = errno;
    setegid(ActingGroup);
    seteuid(owner);
    errno = error;
    return problem;
}

}  // namespace bootwell
