#include "app/host/FileOwner.h"

#include "app/texts/StringTable.h"
#include "store/files/win32/Accounts.h"
#include "wide/win32/WideText.h"

#include <windows.h>

#include <aclapi.h>

#include <memory>

namespace bootwell {

const TextId AccessFixText = TextId::AccessFixAdministrator;
const TextId AccessFixAdministratorText = TextId::AccessFixAdministratorOnly;
const TextId RefusedOpenText = TextId::RefusedOpenToOthersWindows;
const TextId RefusedBackupsOpenText = TextId::RefusedBackupsOpenToOthersWindows;
const TextId RefusedNotRootOnlyText = TextId::RefusedNotRootOnlyWindows;

bool IsAdministratorAccount(std::string_view account)
{
    return account.ends_with("\\Administrators") || account.ends_with("\\SYSTEM");
}

std::optional<std::string> FileOwner(const std::string& path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(SystemPath(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const HeldSecurity held(descriptor);
    return AccountName(owner);
}

}  // namespace bootwell
