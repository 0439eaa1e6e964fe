#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

struct ProgramResult {
    int ExitCode = -1;  // -1 when the program did not exit normally
    std::string Out;
    std::string Err;
};

// A variable to set for the program; an empty value removes it.
struct EnvironmentChange {
    std::string Name;
    std::string Value;
};

// How a test asks a running program to stop, as an administrator or a
// service manager would: SIGINT (Ctrl-C), SIGTERM or SIGHUP (its terminal
// or session gone); on Windows Ctrl-Break, sent to the program's own
// console process group, whatever the request.
enum class StopRequest { Interrupt, Terminate, HangUp };

// Sent once the program's standard output holds `Awaited`; or, where
// `Ready` is given, once it says so (asked every few milliseconds while
// the program runs), for a program that writes nothing before its end.
struct StopWhen {
    std::string Awaited;
    StopRequest Request = StopRequest::Interrupt;
    std::function<bool()> Ready;
};

// Runs a program to its end with the given standard input (no terminal),
// collecting what it writes to standard output and standard error. It gets
// this process's environment with the given changes. On Windows the path
// and the arguments, in UTF-8, become the wide command line.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& arguments, std::string_view input,
                         const std::vector<EnvironmentChange>& environment = {});
// The same, asking the program to stop once it has written what `stop`
// awaits; `asked` says whether it was asked.
ProgramResult RunProgramAndStop(const std::string& path, const std::vector<std::string>& arguments,
                                std::string_view input, const StopWhen& stop, bool& asked);

// The platform's side of both (ChildProcessLinux.cpp, ChildProcessWin32.cpp):
// `stop` may be none.
ProgramResult RunChild(const std::string& path, const std::vector<std::string>& arguments, std::string_view input,
                       const std::vector<EnvironmentChange>& environment, const StopWhen* stop, bool* asked);

}  // namespace bootwell::test
