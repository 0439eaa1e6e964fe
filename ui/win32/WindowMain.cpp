// bootwell.exe, the window form of the wizard on Windows. The console form
// beside it, bootwell.com, takes the command line; this one shows the
// dialog, and takes the one option the dialog has, --dns-server.
#include "app/Unattended.h"
#include "ui/win32/WizardApp.h"

#include <windows.h>

#include <cstdlib>
#include <string_view>
#include <vector>

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/)
{
    using namespace bootwell;
    const std::vector<std::string_view> arguments(__argv + 1, __argv + __argc);
    const ParsedArguments parsed = ParseArguments(arguments);
    // Anything else is the console form's to say; the dialog asks the
    // system's resolvers then, as when it is started without arguments.
    const bool dialogOptions = parsed.Options && parsed.Options->Dialog;
    WizardApp wizard(DnsChoice::Asking(dialogOptions ? parsed.Options->DnsServer : std::nullopt));
    wizard.Start();
    wizard.Exit();
    return bootwell::ExitSucceeded;
}
