#include "app/Unattended.h"
#include "app/WizardApp.h"

#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    using namespace bootwell;

    if (argc > 1) {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        const ParsedArguments parsed = ParseArguments(arguments);
        if (!parsed.options) {
            std::fprintf(stderr, "bootwell: %s (see bootwell --help)\n", parsed.error.c_str());
            return ExitUsage;
        }
        return RunUnattended(*parsed.options, stdin, stdout, stderr);
    }

    if (!WizardApp::CanShowWindows()) {
        WizardApp::SayNoDisplay();
        return ExitRunFailed;
    }
    WizardApp wizard(argc, argv);
    wizard.Start();
    wizard.Exit();
    return ExitSucceeded;
}
