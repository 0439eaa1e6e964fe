// bootwell.com as cmd.exe starts it: from the wide command line, whatever
// the console's code page holds.
#include "tests/support/ChildProcess.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/SilentServices.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bootwell {
namespace {

// The build's path of the console form; under Wine, a Unix path is found
// on drive Z:.
std::filesystem::path ConsoleForm()
{
    const std::string built = BOOTWELL_CONSOLE_FORM;
    return std::filesystem::path(built.front() == '/' ? "Z:" + built : built);
}

bool InSystemCodePage(const wchar_t* text)
{
    BOOL lacking = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lacking);
    return lacking == FALSE;
}

// The console form in a folder of its own, with libidn2 beside it, as the
// zip lays them out.
void LayOutConsoleForm(const ScratchFolder& install)
{
    const std::filesystem::path built = ConsoleForm();
    for (const auto& entry : std::filesystem::directory_iterator(built.parent_path())) {
        if (entry.path().extension() == ".dll" || entry.path() == built) {
            std::filesystem::copy_file(entry.path(), install.PathOf(entry.path().filename().string()));
        }
    }
}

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
