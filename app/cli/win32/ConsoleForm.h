#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// What bootwell.com does with its arguments, and bootwell.exe with the
// arguments of a script (ConsoleFormWin32.cpp).

// The program's arguments, without its name, from the wide command line:
// whatever the console's or the system's code page, a domain typed in
// Greek or a path named in it reaches the program whole, in UTF-8.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);

// Runs them as RunCommandLine does and returns the process's exit code,
// or ends the process at once where EndIfInterrupted does. While it runs,
// a console behind `in` reads in the system's code page, as the dialog
// takes a password.
int RunConsoleForm(std::span<const std::string_view> arguments, std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace bootwell
