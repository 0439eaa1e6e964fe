#pragma once

#include "app/run/SetupController.h"
#include "install/ServerInstall.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace bootwell {

// The wizard's one window on Windows, from dialog template 102: the form,
// Setup and Close, and the result box that a Setup run writes its report
// into. The run itself, its thread and its state are the
// SetupController's; this face shows them with the Win32 controls and
// message boxes of the template.
class SetupDialog : private SetupFace {
public:
    // Receives a form message in place of the modal message box.
    using MessageSink = SetupController::MessageSink;

    // `dns`: whether a run asks DNS about its domain, and whom.
    SetupDialog(const InstallContext& context, DnsChoice dns);
    ~SetupDialog() override;

    SetupDialog(const SetupDialog&) = delete;
    SetupDialog& operator=(const SetupDialog&) = delete;

    // How a run checks the services; by default a ServiceProbe with its full
    // time-out.
    void SetProbe(SetupEnvironment::ProbeFunction probe) { controller_.SetProbe(std::move(probe)); }
    // How a run signs in with the new mailbox; none: it signs in nowhere.
    void SetSignIn(SetupEnvironment::SignInFunction signIn) { controller_.SetSignIn(std::move(signIn)); }
    // How a run that closed the relay tests it; none: it tests nothing.
    void SetRelay(SetupEnvironment::RelayFunction relay) { controller_.SetRelay(std::move(relay)); }
    // Tests read the form messages here; an empty sink shows the box again.
    static void SetMessageSink(MessageSink sink) { SetupController::SetMessageSink(std::move(sink)); }

    // Shows the dialog modally and returns when it is closed.
    void Run();

    std::string LoadText(TextId id) const { return controller_.Texts().LoadText(id); }
    bool IsRunning() const { return controller_.Running(); }

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void Initialise();
    void Command(int id, int notification);
    void KeepPasswordWithinLimit(int control);
    RECT ClientRectOf(HWND control) const;
    void PaintMinimised();
    void OpenAbout();

    // What the controller asks of this face.
    std::string ControlText(int control) const override;
    bool Ticked(int control) const override;
    void ShowMessageBox(const std::string& caption, const std::string& text) override;
    void ShowFieldRule(int control, const std::string& rule) override;
    void ShowReport(std::string_view report, bool repaint) override;
    void ScrollToEnd() override;
    void SetButtonsEnabled(bool enabled) override;
    void SetResultLabel(std::string_view text, bool acrossTheBox) override;
    void ShowBusy(bool busy) override;
    void Wake() override;

    InstallContext context_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    bool busy_ = false;
    // What each password box held last while within its limit.
    std::string acceptedPassword_[2];
    RECT resultLabelRect_{};
    // Last: it waits for a run in progress before the icons go.
    SetupController controller_;
};

}  // namespace bootwell
