// bootwell.exe, the window form of the wizard on Windows: the dialog, with
// the options it takes, --dns-server and --install-dir. Given any other arguments it runs
// them as the console form beside it, bootwell.com, does
// (WindowFormArguments.h).
#include "app/cli/Unattended.h"
#include "app/cli/win32/ConsoleForm.h"
#include "ui/win32/WindowFormArguments.h"
#include "ui/win32/WizardApp.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/)
{
    using namespace bootwell;
    // The wide command line, as bootwell.com reads it.
    const std::vector<std::string> utf8 = Utf8Arguments(__argc, __wargv);
    const std::vector<std::string_view> arguments(utf8.begin(), utf8.end());
    const ParsedArguments parsed = ParseArguments(arguments);
    const DialogOptions* dialog = std::get_if<DialogOptions>(&parsed);
    if (dialog == nullptr) {
        return RunWindowFormArguments(arguments, parsed);
    }
    WizardApp wizard(DnsChoice::Asking(dialog->DnsServer), dialog->InstallDir);
    wizard.Start();
    wizard.Exit();
    return ExitSucceeded;
}
