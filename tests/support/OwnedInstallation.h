#pragma once

#include "tools/devkit/ScratchFolder.h"

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace bootwell::test {

// An account on this machine, by its numbers alone: none is added to it.
struct Account {
    uid_t User;
    gid_t Group;
};

// The server's account, which owns the installation, and an account that
// owns nothing there.
inline constexpr Account ServerAccount{5002, 5002};
inline constexpr Account Stranger{5003, 5003};

// Runs `act` in a child process as the account, as whoever holds it would
// (only root may); whether it returned true.
bool AsAccount(Account account, const std::function<bool()>& act);

// An installation that belongs to the server's account, with its three
// files, laid out by root for a wizard run as root, as a package leaves
// one; beside it a folder that only root may enter, holding a file of
// root's. Whatever the installation's owner or another account plants in
// the installation, nothing the wizard does as root may change that
// folder. Linux, as root.
class OwnedInstallation {
public:
    OwnedInstallation();

    // The installation's folder, ending in a separator.
    const std::string& Dir() const { return dir_; }
    std::string PathOf(std::string_view relative) const { return dir_ + std::string(relative); }
    std::string ReadFile(std::string_view relative) const;
    // The three server files' bytes, by name.
    std::map<std::string, std::string> Files() const;

    // A path in the folder only root may enter, or beside the installation.
    std::string RootOnlyPath(std::string_view name) const { return scratch_.PathOf("root-only/" + std::string(name)); }
    std::string ElsewherePath(std::string_view name) const { return scratch_.PathOf(name); }
    // What the root-only folder holds: each entry with its mode and bytes.
    std::map<std::string, std::string> RootOnly() const;

private:
    ScratchFolder scratch_;
    std::string dir_;
};

}  // namespace bootwell::test
