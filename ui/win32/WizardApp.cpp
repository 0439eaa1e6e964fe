/*
 * Runs the one-window wizard: Start sets up the common controls, starts the socket layer, takes
 * the installation entry for the named folder and runs the setup dialog until it closes. Exit then
 * releases the sockets, whether or not Start got that far.
 */
#include "ui/win32/WizardApp.h"

#include "app/report/ReportLines.h"
#include "app/setup/InstallEntry.h"
#include "app/texts/StringTable.h"
#include "install/ServerInstall.h"
#include "ui/win32/SetupDialog.h"
#include "wide/win32/WideText.h"

#include <commctrl.h>
#include <windows.h>

#include <string>

namespace bootwell {

void WizardApp::Start()
{
    // The manifest asks for the common controls of version 6, which draw
    // in the system's current style.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // Built in place inside the optional, so that Exit can end it by reset even after a failed
    // start.
    sockets_.emplace();
    if (!sockets_->Started()) {
        const std::string caption(BuiltInText(TextId::Caption));
        const std::string text(BuiltInText(TextId::SocketError));
        MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Held while the dialog runs.
    const InstallEntry entry(installDir_);
    // On refusal, the warning gives the reason and no dialog opens.
    if (entry.Refused()) {
        const std::string caption(BuiltInText(TextId::Caption));
        MessageBoxW(nullptr, WideFromUtf8(EntryRefusedLine(*entry.Refused())).c_str(), WideFromUtf8(caption).c_str(),
                    MB_OK | MB_ICONWARNING);
        return;
    }
    SetupDialog dialog(entry.Context(), dns_);
    dialog.Run();
}

void WizardApp::Exit() { sockets_.reset(); }

}  // namespace bootwell
