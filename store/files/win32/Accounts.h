#pragma once

#include <windows.h>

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

// Who owns the open file (through the file-system seam); the error code
// where that cannot be read.
DWORD OwnerOf(HANDLE file, Sid& owner);

}  // namespace bootwell
