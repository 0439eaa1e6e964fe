#include "tests/support/ChildProcess.h"

namespace bootwell::test {

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& arguments, std::string_view input,
                         const std::vector<EnvironmentChange>& environment)
{
    return RunChild(path, arguments, input, environment, nullptr, nullptr);
}

ProgramResult RunProgramAndStop(const std::string& path, const std::vector<std::string>& arguments,
                                std::string_view input, const StopWhen& stop, bool& asked)
{
    asked = false;
    return RunChild(path, arguments, input, {}, &stop, &asked);
}

}  // namespace bootwell::test
