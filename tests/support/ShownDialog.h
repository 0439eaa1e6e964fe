#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace bootwell::test {

// A dialog or message box that another program shows: the first visible
// one (class "#32770") of a process that `ofProcess` accepts, by its id,
// looked for until one is shown; nullptr when none is after half a minute.
HWND ShownDialog(const std::function<bool(DWORD pid)>& ofProcess);

// The file of the program a process runs, in UTF-8; "" where it is hidden.
std::string ProgramOf(DWORD pid);

}  // namespace bootwell::test
