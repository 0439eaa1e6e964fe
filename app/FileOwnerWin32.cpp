/*
 * Names the account that owns a file on Windows. It reads the owner SID from the file's security
 * descriptor, which LocalFree releases on return. It then looks the SID up twice: first for the
 * sizes of name and domain, then for their text. The result is "domain\name", or the bare name
 * when there is no domain.
 */
#include "app/FileOwner.h"

#include "app/StringTable.h"

#include <windows.h>

#include <aclapi.h>

#include <cstring>
#include <memory>

namespace bootwell {

namespace {

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

}  // namespace

// This is the text for the fix shown when access is refused; the Linux file names the root text
// here.
const unsigned AccessFixText = TextId::AccessFixAdministrator;

std::optional<std::string> FileOwner(const std::string& path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::unique_ptr<void, LocalFreer> held(descriptor);
    DWORD nameSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use{};
    // With no buffers, this call only reports the sizes. Its expected failure is ignored, and only
    // a zero name size stops the lookup.
    LookupAccountSidA(nullptr, owner, nullptr, &nameSize, nullptr, &domainSize, &use);
    if (nameSize == 0) {
        return std::nullopt;
    }
    std::string name(nameSize, '\0');
    std::string domain(domainSize, '\0');
    if (!LookupAccountSidA(nullptr, owner, name.data(), &nameSize, domain.data(), &domainSize, &use)) {
        return std::nullopt;
    }
    // Up to the NUL each ends with: not every system gives back their lengths.
    name.resize(std::strlen(name.c_str()));
    domain.resize(std::strlen(domain.c_str()));
    return domain.empty() ? name : domain + "\\" + name;
}

}  // namespace bootwell
