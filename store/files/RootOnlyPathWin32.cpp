#include "store/files/RootOnlyPath.h"

#include "path/FilePath.h"
#include "store/files/win32/Accounts.h"
#include "store/files/win32/FileCalls.h"

#include <sddl.h>

namespace bootwell {

using namespace win32_files;

namespace {

// The account the system's own installer runs as: Windows gives it the
// program folders.
constexpr char TrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsTrustedInstaller(PSID account)
{
    PSID installer = nullptr;
    if (!ConvertStringSidToSidA(TrustedInstaller, &installer)) {
        return false;
    }
    const HeldSecurity held(installer);
    return EqualSid(installer, account) != FALSE;
}

// The administrators, the installer, and the account the wizard runs as,
// which is no other account.
bool TrustedWithPrograms(PSID account)
{
    return IsAdministration(account) || IsTrustedInstaller(account) || SameAccount(ProcessUser(), account);
}

}  // namespace

// The system follows links in a path at once; what guards a program on
// Windows is its folder's access list, which the installer sets.
FileProblem ProveOnlyRootCanReplace(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const PlatformFile opened(
        NativeOf(Files().Open(folder.c_str(), READ_CONTROL, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS)));
    if (!opened.IsOpen()) {
        return LastFileProblem();
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        Files().Security(Handle(opened), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor);
    if (error != ERROR_SUCCESS) {
        return FileProblemOf(static_cast<int>(error));
    }
    const HeldSecurity held(descriptor);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    BOOL present = FALSE;
    PACL list = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    std::vector<std::string> others;
    if (!OthersWhoMayWrite(present ? list : nullptr, others, TrustedWithPrograms)) {
        return LastFileProblem();
    }
    const bool ownerTrusted = owner != nullptr && TrustedWithPrograms(owner);
    if (ownerTrusted && others.empty()) {
        return {};
    }
    Refusal refused;
    refused.Is = Refusal::Why::NotRootOnly;
    refused.Path = WithoutTrailingSeparators(folder);
    refused.Owner = owner != nullptr ? AccountName(owner) : std::string("?");
    refused.Rights = others.empty() ? refused.Owner : JoinedNames(others);
    return FileProblem(std::move(refused));
}

bool OwnedByRoot(const std::string& path)
{
    const PlatformFile opened(
        NativeOf(Files().Open(path.c_str(), READ_CONTROL, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS)));
    Sid owner;
    return opened.IsOpen() && OwnerOf(Handle(opened), owner) == ERROR_SUCCESS && !owner.empty() &&
           IsAdministration(owner.data());
}

}  // namespace bootwell
