// bootwell.com, the console form of the wizard on Windows. cmd.exe and
// PowerShell both prefer it to bootwell.exe beside it when the plain
// command `bootwell` is typed: with arguments it runs them here (the
// unattended mode, --undo, --check, --help, --version), waited for, with
// its exit code in %ERRORLEVEL% or $LASTEXITCODE; without any it starts the
// window form, bootwell.exe, and returns at once, as typing a window
// program's name does.
#include "app/cli/Unattended.h"
#include "app/cli/win32/ConsoleForm.h"
#include "app/host/StreamText.h"
#include "install/InstallPaths.h"
#include "path/FilePath.h"
#include "wide/win32/WideText.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace bootwell;

constexpr std::string_view WindowFormExtension = ".exe";

// bootwell.exe in this program's folder.
std::optional<std::string> WindowFormPath()
{
    std::optional<std::string> path = InstallPaths::ExecutablePath();
    if (!path) {
        return std::nullopt;
    }
    std::string name = NameOf(*path);
    name.erase(std::min(name.rfind('.'), name.size()));
    return PathBeside(*path, name + std::string(WindowFormExtension));
}

// `arguments` are those the dialog takes, already read as valid: a DNS
// server's address, which holds no space or quote. The folder may be named
// in any script: the wide call takes it whole.
int StartWindowForm(std::span<const std::string_view> arguments = {})
{
    const std::optional<std::string> program = WindowFormPath();
    if (program) {
        std::wstring commandLine = L"\"" + WideFromUtf8(*program) + L"\"";
        for (const std::string_view argument : arguments) {
            commandLine += L" " + WideFromUtf8(argument);
        }
        // None of this program's streams: a script that reads what it
        // writes would otherwise wait for the dialog to be closed.
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(SystemPath(*program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            return ExitSucceeded;
        }
    }
    const DWORD error = GetLastError();
    WriteLine(stderr, "bootwell: cannot start " + program.value_or("bootwell.exe") + " (error " +
                          std::to_string(error) + "); see bootwell --help");
    return ExitRunFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::string> utf8 = Utf8Arguments(argc, argv);
    const std::vector<std::string_view> arguments(utf8.begin(), utf8.end());
    if (arguments.empty()) {
        return StartWindowForm();
    }
    if (std::holds_alternative<DialogOptions>(ParseArguments(arguments))) {
        return StartWindowForm(arguments);
    }
    return RunConsoleForm(arguments, stdin, stdout, stderr);
}
