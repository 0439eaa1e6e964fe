// bootwell.exe given arguments, as a script or a shortcut gives them.
#include "app/cli/Unattended.h"
#include "app/texts/StringTable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ConsoleScreen.h"
#include "tests/support/ProgramCopies.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/ShownDialog.h"
#include "tools/devkit/ScratchFolder.h"
#include "wide/win32/WideText.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace bootwell {
namespace {

// An installation with both programs, whose services are not asked.
class WindowFormArguments : public ::testing::Test {
protected:
    void SetUp() override
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        install.WriteFile("system.cfg", test::SystemFile({{"smtp", "25", "127.0.0.1"}}));
        programs = test::CopyPrograms({BOOTWELL_CONSOLE_FORM, BOOTWELL_WINDOW_FORM}, install.Dir());
    }

    ScratchFolder install;
    std::vector<std::string> programs;  // bootwell.com, bootwell.exe
};

// With standard handles, as a script gives them, bootwell.exe runs the
// arguments as bootwell.com does, and ends: the same output, the same
// exit code, the same files.
TEST_F(WindowFormArguments, WithStandardHandlesItRunsThemAsTheConsoleFormDoes)
{
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;
    } steps[] = {
        {"--version", {"--version"}, ""},
        {"a wrong argument", {"--unattended", "--bogus"}, ""},
        {"a form error after the piped password",
         {"--unattended", "--no-dns", "--mailbox", "ad min", "--domain", "example.com"},
         "secret\n"},
        {"no password", {"--unattended", "--no-dns", "--mailbox", "admin", "--domain", "example.com"}, ""},
        {"nothing to undo", {"--undo"}, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const test::ProgramResult console = test::RunProgram(programs[0], step.arguments, step.input);
        const test::ProgramResult window = test::RunProgram(programs[1], step.arguments, step.input);

        EXPECT_EQ(window.ExitCode, console.ExitCode);
        EXPECT_EQ(window.Out, console.Out);
        EXPECT_EQ(window.Err, console.Err);
    }
    // A dry run's report holds the time it ran at.
    const test::ProgramResult dryRun = test::RunProgram(
        programs[1], {"--unattended", "--dry-run", "--no-dns", "--mailbox", "admin", "--domain", "example.com"},
        "secret\n");
    EXPECT_EQ(dryRun.ExitCode, 0) << dryRun.Err;
    EXPECT_NE(dryRun.Out.find("would add the domain example.com"), std::string::npos) << dryRun.Out;
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
}

struct Answer {
    int ExitCode = -1;
    std::string Caption;
    std::string Text;
};

// Started without standard handles: from a shortcut (`detached`, with no
// console at all), or typed at this program's console, which does not
// wait for a window program. What it shows in a message box is read and
// the box closed.
Answer StartedWithoutStandardHandles(const std::string& program, const std::vector<std::string>& arguments,
                                     bool detached)
{
    std::wstring commandLine = L"\"" + WideFromUtf8(program) + L"\"";
    for (const std::string& argument : arguments) {
        commandLine += L" " + WideFromUtf8(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // each of them none
    PROCESS_INFORMATION process{};
    Answer answer;
    if (!CreateProcessW(WideFromUtf8(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        detached ? DETACHED_PROCESS : 0, nullptr, nullptr, &startup, &process)) {
        return answer;
    }
    const DWORD started = process.dwProcessId;
    if (const HWND box = detached ? test::ShownDialog([started](DWORD pid) { return pid == started; }) : nullptr) {
        wchar_t text[4096] = {};
        GetWindowTextW(box, text, 4096);
        answer.Caption = Utf8FromWide(text);
        // A message box's text is the static control with id 0xFFFF.
        GetDlgItemTextW(box, 0xFFFF, text, 4096);
        answer.Text = Utf8FromWide(text);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        answer.ExitCode = static_cast<int>(code);
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return answer;
}

const std::string RefusedAtAConsole =
    "bootwell: bootwell.exe cannot ask for a password at a console; run bootwell.com (the plain command bootwell), "
    "or give the password on standard input\n";

// Without standard handles nothing can give it a password: what would ask
// for one at a console is refused, with the way to do it; what reads none
// is answered.
TEST_F(WindowFormArguments, WithoutAConsoleItAnswersInAMessageBox)
{
    const std::string caption(BuiltInText(TextId::Caption));
    const std::string& refused = RefusedAtAConsole;
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        std::string text;
    } cases[] = {
        {"a run, which needs a password",
         {"--unattended", "--mailbox", "admin", "--domain", "example.com"},
         2,
         refused},
        {"a check that signs in", {"--check", "--mailbox", "monitor", "--domain", "example.com"}, 2, refused},
        {"--version", {"--version"}, 0, std::string(VersionText()) + "\n"},
        {"a wrong argument", {"--bogus"}, 2, "bootwell: unknown argument '--bogus' (see bootwell --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = StartedWithoutStandardHandles(programs[1], c.arguments, true);

        EXPECT_EQ(answer.ExitCode, c.exitCode);
        EXPECT_EQ(answer.Caption, caption);
        EXPECT_EQ(answer.Text, c.text);
    }
}

// Typed at a console, it says so on that console, in one line.
TEST_F(WindowFormArguments, AtAConsoleItRefusesToAskForAPasswordInOneLineThere)
{
    const test::ConsoleScreen console;
    if (!console.Made()) {
        GTEST_SKIP() << "no console to start it from";
    }
    const Answer answer = StartedWithoutStandardHandles(
        programs[1], {"--unattended", "--mailbox", "admin", "--domain", "example.com"}, false);

    EXPECT_EQ(answer.ExitCode, 2);
    EXPECT_EQ(answer.Caption, "");  // no message box
    const std::wstring shown = console.Shown();
    std::wstring line = WideFromUtf8(RefusedAtAConsole);
    line.pop_back();
    EXPECT_NE(shown.find(line), std::wstring::npos) << Utf8FromWide(shown.substr(0, shown.find_last_not_of(L' ') + 1));
}

}  // namespace
}  // namespace bootwell
