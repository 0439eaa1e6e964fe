// bootwell.exe, the window form of the wizard on Windows. It starts Windows
// Sockets as the wizard does; its dialog is not built for Windows yet, so it
// says where the wizard works today: bootwell.com, the console form beside
// it, which cmd.exe and PowerShell run for the plain command `bootwell`.
#include "app/StringTable.h"
#include "app/Unattended.h"
#include "probe/SocketLayer.h"

#include <windows.h>

#include <string>

namespace {

constexpr const char* ConsoleFormHint =
    "This version of the wizard has no window on Windows yet.\n\n"
    "Run it from cmd.exe or PowerShell in the server's folder:\n\n"
    "    bootwell --unattended --mailbox NAME --domain DOMAIN\n\n"
    "It asks for the password and prints the report; bootwell --help tells more.";

void ShowMessage(std::string_view text)
{
    using namespace bootwell;
    // No language file is read before the dialog: the built-in caption.
    const std::string caption(BuiltInText(TextId::Caption));
    MessageBoxA(nullptr, std::string(text).c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/)
{
    using namespace bootwell;
    const SocketLayer sockets;
    if (!sockets.Started()) {
        ShowMessage(BuiltInText(TextId::SocketError));
        return ExitRunFailed;
    }
    ShowMessage(ConsoleFormHint);
    return ExitRunFailed;
}
