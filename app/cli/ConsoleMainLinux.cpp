// bootwell, the program a user starts on Linux. With arguments it runs them
// here (the unattended mode, --undo, --check, --help, --version) and never
// loads the toolkit, whose libraries would only cost time and memory at
// every run; without any, or with --dns-server alone, it becomes the
// dialog, bootwell-dialog beside it, in the same process, as bootwell.com
// starts bootwell.exe on Windows. Started as check_bellwick, the name the
// monitoring plugins' folder links it by, it is bootwell --check.
#include "app/cli/Unattended.h"
#include "app/host/DisplayAccess.h"
#include "install/InstallPaths.h"
#include "path/FilePath.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

constexpr std::string_view DialogProgram = "bootwell-dialog";
// Allocations of this size and more are mapped, and unmapped when freed.
constexpr int LargeAllocation = 256 * 1024;

}  // namespace

int main(int argc, char** argv)
{
    using namespace bootwell;

    // A run holds each configuration file whole, one after the other. With
    // its threshold fixed, the allocator gives each one's memory back when
    // it is freed, instead of keeping it for what comes next: the next
    // file's peak does not stand on the last one's.
    mallopt(M_MMAP_THRESHOLD, LargeAllocation);

    // A program may be started with no name at all (argc 0).
    const std::string_view program = argc > 0 ? argv[0] : "";
    const std::vector<std::string_view> given(argv + std::min(argc, 1), argv + argc);
    const std::vector<std::string_view> arguments = ArgumentsAsStarted(program, given);
    if (!std::holds_alternative<DialogOptions>(ParseArguments(arguments))) {
        return EndIfInterrupted(RunCommandLine(arguments, stdin, stdout, stderr));
    }
    if (!DisplayIsNamed()) {
        SayNoDisplay();
        return ExitRunFailed;
    }
    // Beside this program's own file, wherever a link to it was started.
    const std::optional<std::string> self = InstallPaths::ExecutablePath();
    const std::string dialog = PathBeside(self.value_or(std::string(program)), DialogProgram);
    execv(dialog.c_str(), argv);
    std::fprintf(stderr, "bootwell: cannot start the dialog %s: %s\n", dialog.c_str(), std::strerror(errno));
    return ExitRunFailed;
}
