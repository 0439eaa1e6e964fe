#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bootwell {

// An account's security identifier, held as its bytes.
using Sid = std::vector<BYTE>;

// The account's name as the system knows it ("BUILTIN\Administrators"), or
// its SID's text ("S-1-5-21-...") where it has none.
std::string AccountName(PSID account);
std::string AccountName(const Sid& account);
// The SID's text, "" for none.
std::string SidText(const Sid& account);

Sid SidOf(PSID account);
Sid WellKnownSid(WELL_KNOWN_SID_TYPE type);
bool SameAccount(const Sid& known, PSID account);
// The account this process runs as.
Sid ProcessUser();
// Whether the account is one of the system's own administrators: SYSTEM,
// or the Administrators group.
bool IsAdministration(PSID account);

// Every right that changes a file or folder, its entries, or who may.
inline constexpr ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                           FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                           GENERIC_ALL;

// A security descriptor the system allocated, freed when it goes.
struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
using HeldSecurity = std::unique_ptr<void, LocalFreer>;

// Who the access list lets write, of those `trusted` does not trust, by
// name; false where the list cannot be read. No list at all lets everyone.
bool OthersWhoMayWrite(PACL list, std::vector<std::string>& others, const std::function<bool(PSID)>& trusted);
// "A, B, C"
std::string JoinedNames(const std::vector<std::string>& names);

// Who owns the open file (through the file-system seam); the error code
// where that cannot be read.
DWORD OwnerOf(HANDLE file, Sid& owner);

}  // namespace bootwell
