#pragma once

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

// Runs a program to its end with the given standard input (no terminal),
// collecting what it writes to standard output and standard error. It gets
// this process's environment with the given changes. On Windows the path
// and the arguments, in UTF-8, become the wide command line.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& arguments, std::string_view input,
                         const std::vector<EnvironmentChange>& environment = {});

}  // namespace bootwell::test
