#include "tests/support/OwnedInstallation.h"

#include "tests/support/ServerFiles.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace bootwell::test {

namespace {

void Give(const std::string& path, Account account, mode_t mode)
{
    if (chown(path.c_str(), account.User, account.Group) != 0 || chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot give " + path + " to its account");
    }
}

}  // namespace

bool AsAccount(Account account, const std::function<bool()>& act)
{
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot start a process");
    }
    if (child == 0) {
        const gid_t groups[] = {account.Group};
        if (setgroups(1, groups) != 0 || setresgid(account.Group, account.Group, account.Group) != 0 ||
            setresuid(account.User, account.User, account.User) != 0) {
            _exit(2);
        }
        _exit(act() ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

OwnedInstallation::OwnedInstallation() : dir_(scratch_.PathOf("install/"))
{
    scratch_.WriteFile("install/domain.cfg", EmptyDomainFile());
    scratch_.WriteFile("install/userauth.cfg", EmptyUserFile());
    scratch_.WriteFile("install/system.cfg", SystemFile({{"smtp", "", "0.0.0.0"}}));
    scratch_.WriteFile("root-only/secret.cfg", "root's own\n");
    // Every account may pass through to the installation, as to /opt.
    Give(scratch_.Dir(), {0, 0}, 0755);
    Give(dir_, ServerAccount, 0755);
    for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
        Give(PathOf(file), ServerAccount, 0644);
    }
    Give(scratch_.PathOf("root-only"), {0, 0}, 0700);
}

std::string OwnedInstallation::ReadFile(std::string_view relative) const
{
    return scratch_.ReadFile("install/" + std::string(relative));
}

std::map<std::string, std::string> OwnedInstallation::Files() const
{
    std::map<std::string, std::string> files;
    for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
        files[file] = ReadFile(file);
    }
    return files;
}

std::map<std::string, std::string> OwnedInstallation::RootOnly() const
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.PathOf("root-only"))) {
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        const std::string name = entry.path().filename().string();
        entries[name] = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + " " +
                        scratch_.ReadFile("root-only/" + name);
    }
    return entries;
}

}  // namespace bootwell::test
