#include "app/FileOwner.h"

#include "app/StringTable.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace bootwell {

namespace {

// What sysconf leaves open: a buffer that holds any entry of the password file.
constexpr long FallbackEntrySize = 16384;

}  // namespace

const unsigned AccessFixText = TextId::AccessFixRoot;

std::optional<std::string> FileOwner(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : FallbackEntrySize));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(status.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return std::string(found->pw_name);
    }
    return std::to_string(status.st_uid);
}

}  // namespace bootwell
