#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

struct ProgramResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs a program to its end with the given standard input (no terminal),
// collecting what it writes to standard output and standard error.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& arguments, std::string_view input);

}  // namespace bootwell::test
