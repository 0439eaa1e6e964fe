#pragma once

#include "store/files/FileProblem.h"
#include "store/files/PlatformFolder.h"

#include <functional>
#include <memory>
#include <string>

namespace bootwell {

// Who a wizard run as root acts as in an installation another account
// owns: that account. Its every step there is then one the owner could
// have taken itself, since the kernel refuses what that account may not do,
// whatever links, folders and files the owner planted; checks that judge
// each plant could miss one. On Linux the process takes on the owner's
// effective user, group and groups while this lives, keeping root as its
// real and saved user, so that the owner can neither signal nor trace it
// and root comes back at the end. On Windows an elevated wizard cannot act
// as another account: there the trust rule judges each step, and this
// changes nothing.
class OwnerIdentity {
public:
    OwnerIdentity();
    ~OwnerIdentity();
    OwnerIdentity(OwnerIdentity&& other) noexcept;
    OwnerIdentity& operator=(OwnerIdentity&& other) noexcept;

    OwnerIdentity(const OwnerIdentity&) = delete;
    OwnerIdentity& operator=(const OwnerIdentity&) = delete;

    // Acts as the account that owns the open folder, where this process
    // runs as root and that account is not root; as itself otherwise. The
    // problem, with nothing changed, where the system refuses (a service
    // whose capabilities leave out changing its user): the wizard must
    // then not work there at all. `owner` is that account's name.
    static OwnerIdentity Of(const PlatformFolder& install, FileProblem& problem, std::string& owner);

    // Whether this process runs as root (on Windows elevated), whom it may
    // act as in an installation.
    static bool RunsAsRoot();
    // Whether an OwnerIdentity acts for the owner now.
    static bool Acting();
    // Runs `step` as the account this process runs as, not the owner: what
    // the command line names outside the installation (--output, the trace,
    // the password file), and root's one added power in it, giving its own
    // new file, through its own descriptor, the owner, group and mode of
    // the file it replaces. Where nobody is acted as, it simply runs.
    static FileProblem AsItself(const std::function<FileProblem()>& step);

private:
    struct State;  // OwnerIdentityLinux.cpp, OwnerIdentityWin32.cpp
    void Restore() noexcept;

    std::unique_ptr<State> state_;
};

}  // namespace bootwell
