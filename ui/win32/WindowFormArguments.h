#pragma once

#include "app/cli/CommandLine.h"

#include <span>
#include <string_view>

namespace bootwell {

// bootwell.exe given arguments other than the dialog's. A script that
// starts it gives it standard handles (a pipe, a file, the NUL device):
// they are run then in this process, as bootwell.com runs them. Where a
// stream is missing, as when it is started from a shortcut or typed at a
// console, which does not wait for a window program: what it writes goes
// to the console it was started from, or where there is none to a message
// box; and what would ask for a password at a console, which a window
// program does not own, is refused with one line that says to use
// bootwell.com. Returns the process's exit code.
int RunWindowFormArguments(std::span<const std::string_view> arguments, const ParsedArguments& parsed);

}  // namespace bootwell
