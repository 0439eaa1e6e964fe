// bootwell-dialog, the wizard's window on Linux: the program bootwell
// becomes when it is started without arguments.
#include "app/cli/Unattended.h"
#include "app/host/DisplayAccess.h"
#include "ui/qt/WizardApp.h"

#include <cstdio>
#include <string_view>
#include <variant>
#include <vector>

int main(int argc, char** argv)
{
    using namespace bootwell;

    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const ParsedArguments parsed = ParseArguments(arguments);
    const DialogOptions* dialog = std::get_if<DialogOptions>(&parsed);
    if (dialog == nullptr) {
        return EndIfInterrupted(RunCommandLine(arguments, stdin, stdout, stderr));
    }

    if (!DisplayIsNamed()) {
        SayNoDisplay();
        return ExitRunFailed;
    }
    WizardApp wizard(argc, argv, DnsChoice::Asking(dialog->DnsServer), dialog->InstallDir);
    wizard.Start();
    wizard.Exit();
    return ExitSucceeded;
}
