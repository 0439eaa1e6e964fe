// bootwell.com as cmd.exe starts it: from the wide command line, whatever
// the console's code page holds.
#include "app/texts/LocalText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ConsoleScreen.h"
#include "tests/support/ProgramCopies.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/ShownDialog.h"
#include "tests/support/SilentServices.h"
#include "tools/devkit/ScratchFolder.h"
#include "wide/win32/WideText.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {
namespace {

bool InSystemCodePage(const wchar_t* text)
{
    BOOL lacking = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lacking);
    return lacking == FALSE;
}

// The console form in a folder of its own, with libidn2 beside it, as the
// zip lays them out.
void LayOutConsoleForm(const ScratchFolder& install) { test::CopyPrograms({BOOTWELL_CONSOLE_FORM}, install.Dir()); }

// An installation with the console form, whose system.cfg says where the
// services listen.
void LayOutInstallation(const ScratchFolder& install, const std::string& systemFile)
{
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    install.WriteFile("userauth.cfg", test::EmptyUserFile());
    install.WriteFile("system.cfg", systemFile);
    LayOutConsoleForm(install);
}

// Read in the code page, the Greek letters would reach the form check as
// '?' and the domain would be refused.
TEST(ConsoleForm, TakesADomainOutsideTheCodePageFromTheWideCommandLine)
{
    if (InSystemCodePage(L"\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3")) {
        GTEST_SKIP() << "this system's code page holds Greek";
    }
    ScratchFolder install;
    LayOutInstallation(install, test::SystemFile({{"smtp", "25", "127.0.0.1"}}));

    const test::ProgramResult result = test::RunProgram(install.PathOf("bootwell.com"),
                                                        {"--unattended", "--dry-run", "--mailbox", "admin", "--domain",
                                                         "\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3.gr"},
                                                        "secret\n");

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_NE(result.Out.find("would add the domain xn--kxa6akbbkh.gr"), std::string::npos) << result.Out;
}

// A path is shown as it is: at a console whole, whatever its code page;
// in a pipe or a file in the system's code page, as scripts read the
// reports, with '?' for what the page lacks.
TEST(ConsoleForm, ShowsAFolderNamedInAnyScriptWholeAtAConsoleAndInTheCodePageElsewhere)
{
    for (const std::string_view name : {test::GreekName, test::UmlautName}) {
        SCOPED_TRACE(std::string(name));
        ScratchFolder scratch;
        const std::string folder = scratch.PathOf(name);
        const std::string program = test::CopyPrograms({BOOTWELL_CONSOLE_FORM}, folder).front();
        // Without the server's files beside it, its own folder is no
        // installation: it is named.
        const std::vector<std::string> arguments = {"--unattended", "--mailbox",     "admin", "--domain",
                                                    "example.com",  "--install-dir", folder};
        const std::string said =
            "bootwell: no Bellwick server in " + folder +
            " (as --install-dir names it): domain.cfg, userauth.cfg and system.cfg are missing; nothing was changed";

        const test::ProgramResult piped = test::RunProgram(program, arguments, "");
        EXPECT_EQ(piped.ExitCode, 1);
        EXPECT_EQ(piped.Err, LocalText(said) + "\r\n");

        const test::ConsoleScreen console;
        if (!console.Made()) {
            GTEST_SKIP() << "no console to show it on";
        }
        EXPECT_EQ(console.Run(program, arguments), 1);
        const std::wstring shown = console.Shown();
        EXPECT_NE(shown.find(WideFromUtf8(said)), std::wstring::npos)
            << Utf8FromWide(shown.substr(0, shown.find_last_not_of(L' ') + 1));
    }
}

// The whole life of a run in an installation named in any script: the
// files are found and changed, the backup is named as it is, undo takes
// it back, and the check reads the same files.
TEST(ConsoleForm, SetsUpAndTakesBackAnInstallationInAFolderNamedInAnyScript)
{
    for (const std::string_view name : {test::GreekName, test::UmlautName}) {
        SCOPED_TRACE(std::string(name));
        ScratchFolder scratch;
        const std::string folder = scratch.PathOf(name);
        const std::string systemFile = test::SystemFile({{"smtp", "25", "127.0.0.1"}});
        scratch.WriteFile(std::string(name) + "/domain.cfg", test::EmptyDomainFile());
        scratch.WriteFile(std::string(name) + "/userauth.cfg", test::EmptyUserFile());
        scratch.WriteFile(std::string(name) + "/system.cfg", systemFile);
        const std::string program = test::CopyPrograms({BOOTWELL_CONSOLE_FORM}, folder).front();

        const test::ProgramResult dry = test::RunProgram(
            program, {"--unattended", "--dry-run", "--mailbox", "admin", "--domain", "example.com"}, "secret\n");
        EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
        EXPECT_NE(dry.Out.find("would add the domain example.com"), std::string::npos) << dry.Out;
        EXPECT_EQ(scratch.ReadFile(std::string(name) + "/domain.cfg"), test::EmptyDomainFile());

        const test::ProgramResult run = test::RunProgram(
            program, {"--unattended", "--json", "--no-dns", "--mailbox", "admin", "--domain", "example.com"},
            "secret\n");
        const nlohmann::json report = nlohmann::json::parse(run.Out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << run.Out << run.Err;
        const std::string backup = report.value("backup", "");
        EXPECT_TRUE(backup.starts_with(folder + "\\bootwell-backup\\")) << backup;
        const DWORD kept = GetFileAttributesW(SystemPath(backup).c_str());
        EXPECT_TRUE(kept != INVALID_FILE_ATTRIBUTES && (kept & FILE_ATTRIBUTE_DIRECTORY) != 0) << backup;
        EXPECT_NE(scratch.ReadFile(std::string(name) + "/domain.cfg").find("example.com"), std::string::npos);

        const test::ProgramResult check = test::RunProgram(program, {"--check", "--no-dns"}, "");
        EXPECT_EQ(check.Out.find("cannot be read"), std::string::npos) << check.Out;

        const test::ProgramResult undo = test::RunProgram(program, {"--undo"}, "");
        EXPECT_EQ(undo.ExitCode, 0) << undo.Err;
        EXPECT_EQ(scratch.ReadFile(std::string(name) + "/domain.cfg"), test::EmptyDomainFile());
        EXPECT_EQ(scratch.ReadFile(std::string(name) + "/userauth.cfg"), test::EmptyUserFile());
        EXPECT_EQ(scratch.ReadFile(std::string(name) + "/system.cfg"), systemFile);
    }
}

// Without arguments bootwell.com starts the dialog, bootwell.exe beside it,
// and returns at once, in a folder named in any script.
TEST(ConsoleForm, StartsTheDialogBesideItInAFolderNamedInGreek)
{
    ScratchFolder scratch;
    const std::vector<std::string> programs =
        test::CopyPrograms({BOOTWELL_CONSOLE_FORM, BOOTWELL_WINDOW_FORM}, scratch.PathOf(test::GreekName));

    const test::ProgramResult started = test::RunProgram(programs[0], {}, "");
    ASSERT_EQ(started.ExitCode, 0) << started.Err;

    const HWND dialog = test::ShownDialog([&](DWORD pid) {
        const std::string running = test::ProgramOf(pid);
        return CompareStringOrdinal(WideFromUtf8(running).c_str(), -1, WideFromUtf8(programs[1]).c_str(), -1, TRUE) ==
               CSTR_EQUAL;
    });
    ASSERT_NE(dialog, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(dialog, &pid);
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
    CloseHandle(process);
}

// The console form run in an installation whose services all take the
// connection and say nothing, and stopped with Ctrl-Break once its
// standard output holds `awaited`, or where that is empty, once it reached
// a service. Nothing when this system sends no Ctrl-Break to a console
// process group.
std::optional<test::ProgramResult> BrokenOffWhileServicesAreSilent(const ScratchFolder& install,
                                                                   const std::vector<std::string>& arguments,
                                                                   std::string_view input, const std::string& awaited)
{
    const test::SilentServices silent;
    EXPECT_TRUE(silent.Listening()) << silent.Error();
    LayOutInstallation(install, silent.SystemFile());
    test::StopWhen stop{awaited, test::StopRequest::Interrupt, {}};
    if (awaited.empty()) {
        stop.Ready = [&silent] { return silent.Connected(); };
    }
    bool asked = false;
    test::ProgramResult result = test::RunProgramAndStop(install.PathOf("bootwell.com"), arguments, input, stop, asked);
    return asked ? std::optional(std::move(result)) : std::nullopt;
}

// Ctrl-Break (as Ctrl-C) while the probes wait for a silent service: the
// run ends at once with 130 and says what it saved.
TEST(ConsoleForm, CtrlBreakDuringTheProbesEndsTheRunAndSaysWhatItSaved)
{
    if (GetConsoleWindow() == nullptr && !AllocConsole()) {
        GTEST_SKIP() << "no console to send Ctrl-Break through";
    }
    ScratchFolder install;

    // Were the event lost, the run would end as a failed one, after the time-out.
    const std::optional<test::ProgramResult> result = BrokenOffWhileServicesAreSilent(
        install, {"--unattended", "--mailbox", "admin", "--domain", "example.com", "--timeout", "20", "--no-dns"},
        "secret\n", "\nSMTP server: 127.0.0.1");

    if (!result) {
        GTEST_SKIP() << "this system sends no Ctrl-Break to a console process group";
    }
    EXPECT_EQ(result->ExitCode, 130) << result->Out << result->Err;
    EXPECT_TRUE(
        result->Err.starts_with("bootwell: interrupted after saving domain.cfg, userauth.cfg and system.cfg; "
                                "bootwell --undo takes that back"))
        << result->Err;
    EXPECT_NE(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
}

// Ctrl-Break (as Ctrl-C) while the check waits for silent services: it
// says so at once, as UNKNOWN, in the form asked for.
TEST(ConsoleForm, CtrlBreakEndsTheCheckWithItsLine)
{
    if (GetConsoleWindow() == nullptr && !AllocConsole()) {
        GTEST_SKIP() << "no console to send Ctrl-Break through";
    }
    for (const std::string form : {"--json", "--prometheus"}) {
        SCOPED_TRACE(form);
        ScratchFolder install;

        // Were the event lost, the check would end only after its time-out.
        const std::optional<test::ProgramResult> result =
            BrokenOffWhileServicesAreSilent(install, {"--check", "--timeout", "60", form}, "", "");

        if (!result) {
            GTEST_SKIP() << "this system sends no Ctrl-Break to a console process group";
        }
        EXPECT_EQ(result->ExitCode, 3) << result->Out << result->Err;
        EXPECT_NE(
            result->Out.find(form == "--json" ? "\"summary\": \"interrupted\"" : "# BELLWICK UNKNOWN - interrupted\n"),
            std::string::npos)
            << result->Out;
        EXPECT_EQ(result->Err, "");
    }
}

}  // namespace
}  // namespace bootwell
