/*
 * Turns Windows security identifiers into byte copies (Sid), text and readable account names, and
 * answers account questions: the process's user, well-known accounts, a file's owner, and who
 * outside a trusted set may write under an access list. Empty Sids stand for an account that could
 * not be found: they match no account, give empty text and are named "?".
 */
#include "store/files/win32/Accounts.h"

#include "store/files/FileSystemWin32.h"
#include "wide/win32/WideText.h"

#include <sddl.h>

#include <cwchar>
#include <memory>

namespace bootwell {

namespace {

// The Win32 calls here take a non-const PSID, though they only read through it.
PSID Pointer(const Sid& account) { return const_cast<BYTE*>(account.data()); }

}  // namespace

std::string SidText(const Sid& account)
{
    wchar_t* text = nullptr;
    // An empty Sid gives empty text without asking the system.
    if (account.empty() || !ConvertSidToStringSidW(Pointer(account), &text)) {
        return {};
    }
    // The system allocates the text; holding it here frees it once it is converted.
    const std::unique_ptr<wchar_t, LocalFreer> held(text);
    return Utf8FromWide(text);
}

// In UTF-8, as every name the store gives: an account may be named in any
// script, whatever the system's code page.
std::string AccountName(PSID account)
{
    DWORD nameSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use{};
    // This call only asks for sizes: it fails, but sets both sizes, each counting its NUL.
    LookupAccountSidW(nullptr, account, nullptr, &nameSize, nullptr, &domainSize, &use);
    std::wstring name(nameSize, L'\0');
    std::wstring domain(domainSize, L'\0');
    if (nameSize == 0 ||
        !LookupAccountSidW(nullptr, account, name.data(), &nameSize, domain.data(), &domainSize, &use)) {
        // An account the system cannot name is shown by its identifier text, or by empty text when
        // the identifier is invalid.
        return SidText(SidOf(account));
    }
    // Up to the NUL each ends with: not every system gives back their lengths.
    name.resize(std::wcslen(name.c_str()));
    domain.resize(std::wcslen(domain.c_str()));
    // Gives "domain\name", or the bare name where there is no domain.
    return Utf8FromWide(domain.empty() ? name : domain + L"\\" + name);
}

std::string AccountName(const Sid& account)
{
    return account.empty() ? std::string("?") : AccountName(Pointer(account));
}

Sid SidOf(PSID account)
{
    // A null or invalid identifier gives an empty Sid, which SameAccount never matches.
    if (account == nullptr || !IsValidSid(account)) {
        return {};
    }
    const auto* bytes = static_cast<const BYTE*>(account);
    return Sid(bytes, bytes + GetLengthSid(account));
}

Sid WellKnownSid(WELL_KNOWN_SID_TYPE type)
{
    // Made in the largest size an identifier can take, then cut to the size the system reports.
    Sid account(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(account.size());
    if (!CreateWellKnownSid(type, nullptr, account.data(), &size)) {
        return {};
    }
    account.resize(size);
    return account;
}

bool SameAccount(const Sid& known, PSID account)
{
    return !known.empty() && account != nullptr && EqualSid(Pointer(known), account);
}

Sid ProcessUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    Sid user;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        // Copied out, since the SID points into the buffer that is freed on return.
        user = SidOf(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    }
    CloseHandle(token);
    return user;
}

bool IsAdministration(PSID account)
{
    // Each is built once, on the first call.
    static const Sid system = WellKnownSid(WinLocalSystemSid);
    static const Sid administrators = WellKnownSid(WinBuiltinAdministratorsSid);
    return SameAccount(system, account) || SameAccount(administrators, account);
}

DWORD OwnerOf(HANDLE file, Sid& owner)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = FileSystem::Active().Security(file, OWNER_SECURITY_INFORMATION, descriptor);
    if (error != ERROR_SUCCESS) {
        return error;
    }
    // The owner points into the descriptor, so it is copied by SidOf before the descriptor is
    // freed.
    const std::unique_ptr<void, LocalFreer> held(descriptor);
    PSID found = nullptr;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor, &found, &defaulted);
    // Where no owner is found, `owner` is left empty.
    owner = SidOf(found);
    return ERROR_SUCCESS;
}

bool OthersWhoMayWrite(PACL list, std::vector<std::string>& others, const std::function<bool(PSID)>& trusted)
{
    // A missing list lets everyone do anything, so the world account is reported.
    if (list == nullptr) {
        others.push_back(AccountName(WellKnownSid(WinWorldSid)));
        return true;
    }
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry)) {
            // Names already added stay in `others`.
            return false;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // An entry that only passes on to new entries grants nothing here.
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 ||
            (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)) {
            continue;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // The grantee's SID starts at SidStart, inside the entry itself.
        const PSID grantee = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & WriteRights) != 0 && !trusted(grantee)) {
            others.push_back(AccountName(grantee));
        }
    }
    return true;
}

std::string JoinedNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        // Separates names with ", ": {"a", "b"} gives "a, b".
        joined += joined.empty() ? name : ", " + name;
    }
    return joined;
}

}  // namespace bootwell
