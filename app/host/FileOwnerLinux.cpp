#include "app/host/FileOwner.h"

#include "app/texts/StringTable.h"
#include "store/files/linux/Accounts.h"

#include <sys/stat.h>

namespace bootwell {

const TextId AccessFixText = TextId::AccessFixRoot;
const TextId AccessFixAdministratorText = TextId::AccessFixRootOnly;
const TextId RefusedOpenText = TextId::RefusedOpenToOthers;
const TextId RefusedBackupsOpenText = TextId::RefusedBackupsOpenToOthers;
const TextId RefusedNotRootOnlyText = TextId::RefusedNotRootOnly;

bool IsAdministratorAccount(std::string_view account) { return account == "root"; }

std::optional<std::string> FileOwner(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return AccountName(status.st_uid);
}

}  // namespace bootwell
