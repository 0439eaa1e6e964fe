#pragma once

#include <string>

namespace bootwell::test {

// A file's access list on Windows, in the system's own text form (SDDL),
// such as "D:P(A;;FA;;;SY)(A;;FA;;;BA)" (AccessListWin32.cpp).

// "(unreadable)" when it cannot be had.
std::string AccessListOf(const std::string& path);
bool SetAccessList(const std::string& path, const char* sddl);

}  // namespace bootwell::test
