#include "store/files/linux/Accounts.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace bootwell {

namespace {

// What sysconf leaves open: a buffer that holds any entry of the password file.
constexpr long FallbackEntrySize = 16384;

}  // namespace

std::string AccountName(uid_t account)
{
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : FallbackEntrySize));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return std::to_string(account);
}

}  // namespace bootwell
