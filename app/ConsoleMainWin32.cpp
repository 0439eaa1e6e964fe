// bootwell.com, the console form of the wizard on Windows. cmd.exe and
// PowerShell both prefer it to bootwell.exe beside it when the plain
// command `bootwell` is typed: with arguments it runs them here (the
// unattended mode, --help, --version), waited for, with its exit code in
// %ERRORLEVEL% or $LASTEXITCODE; without any it starts the window form,
// bootwell.exe, and returns at once, as typing a window program's name does.
#include "app/Unattended.h"
#include "wide/win32/WideText.h"
#include "install/InstallPaths.h"
#include "path/FilePath.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace bootwell;

constexpr std::string_view WindowFormExtension = ".exe";

// The console shows and reads text in its own code page, which is not the
// system's: while the form runs it uses the system's, so that a password
// typed here and the texts shown are the same bytes as in the dialog. The
// console gets its own pages back at the end, also after Ctrl+C.
class SystemCodePage {
public:
    SystemCodePage()
    {
        savedInput_ = GetConsoleCP();
        savedOutput_ = GetConsoleOutputCP();
        if (savedInput_ == 0 || savedOutput_ == 0) {
            return;  // no console: redirected streams carry the bytes as they are
        }
        SetConsoleCtrlHandler(RestoreOnBreak, TRUE);
        SetConsoleCP(GetACP());
        SetConsoleOutputCP(GetACP());
    }
    ~SystemCodePage()
    {
        if (savedInput_ != 0 && savedOutput_ != 0) {
            Restore();
            SetConsoleCtrlHandler(RestoreOnBreak, FALSE);
        }
    }
    SystemCodePage(const SystemCodePage&) = delete;
    SystemCodePage& operator=(const SystemCodePage&) = delete;

private:
    static void Restore()
    {
        SetConsoleCP(savedInput_);
        SetConsoleOutputCP(savedOutput_);
    }
    // Runs on a thread of its own; the default handler then ends the process.
    static BOOL WINAPI RestoreOnBreak(DWORD /*event*/)
    {
        Restore();
        return FALSE;
    }

    static inline UINT savedInput_ = 0;
    static inline UINT savedOutput_ = 0;
};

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
// server's address, which holds no space or quote.
int StartWindowForm(std::span<const std::string_view> arguments = {})
{
    const std::optional<std::string> program = WindowFormPath();
    if (program) {
        std::string commandLine;
        commandLine.append(1, '"').append(*program).append(1, '"');
        for (const std::string_view argument : arguments) {
            commandLine.append(1, ' ').append(argument);
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessA(program->c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            return ExitSucceeded;
        }
    }
    std::fprintf(stderr, "bootwell: cannot start %s (error %lu); see bootwell --help\n",
                 program.value_or("bootwell.exe").c_str(), GetLastError());
    return ExitRunFailed;
}

}  // namespace

// The arguments come from the wide command line, whatever the console's
// code page: a domain typed in Greek reaches the form check in UTF-8, as
// it does from the dialog and on Linux, not as the code page's '?'.
int wmain(int argc, wchar_t** argv)
{
    if (argc <= 1) {
        return StartWindowForm();
    }
    int exitCode = ExitSucceeded;
    {
        // The console has its own pages back before an interrupted run ends the process.
        const SystemCodePage codePage;
        std::vector<std::string> utf8;
        for (int i = 1; i < argc; ++i) {
            utf8.push_back(Utf8FromWide(argv[i]));
        }
        const std::vector<std::string_view> arguments(utf8.begin(), utf8.end());
        const ParsedArguments parsed = ParseArguments(arguments);
        if (parsed.Options && parsed.Options->Dialog) {
            return StartWindowForm(arguments);
        }
        exitCode = RunCommandLine(arguments, stdin, stdout, stderr);
    }
    return EndIfInterrupted(exitCode);
}
