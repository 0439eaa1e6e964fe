#pragma once

#include <windows.h>

namespace bootwell {

// Whether an access list lets the machine's other accounts read a file's
// data: the name of the group among Everyone, Users and Authenticated Users
// whose entry grants it, as Windows reads the list (in order, the first
// entry that speaks of the right decides), for an account that is in each
// of them and nothing more; nullptr when an entry denies it first or none
// grants it. No list at all lets everyone do everything. Entries only for
// what a folder makes, and generic rights, are read as Windows reads them.
// (PasswordFileWin32.cpp)
const char* GroupThatMayRead(const ACL* acl);

}  // namespace bootwell
