#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace bootwell::test {

// A screen of this test program's console, the one the console shows, as
// cmd.exe's window shows what the programs started in it write. Where Wine
// gave the test program a console that makes no screens (it was started
// without a terminal), the screen is on a console of its own.
class ConsoleScreen {
public:
    ConsoleScreen();
    ~ConsoleScreen();
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    // False where no console could be had: the test has nothing to look at.
    bool Made() const { return screen_ != INVALID_HANDLE_VALUE; }

    // Runs a console program with its output and errors on this screen and
    // nothing on its input, as cmd.exe runs it; its exit code, -1 when it
    // could not be started.
    int Run(const std::string& program, const std::vector<std::string>& arguments) const;

    // Every character on the screen, row after row: a line longer than a
    // row goes on in the next one.
    std::wstring Shown() const;

private:
    HANDLE screen_ = INVALID_HANDLE_VALUE;
};

}  // namespace bootwell::test
