#pragma once

#include "app/BackgroundRun.h"
#include "app/DisplayTexts.h"
#include "app/SetupRun.h"
#include "install/ServerInstall.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace bootwell {

// The wizard's one window on Windows, from dialog template 102: the form,
// Setup and Close, and the result box that a Setup run writes its report
// into. A run works on its own thread, whose report lines reach the
// window as posted messages, so that the window stays alive while a silent
// service is probed.
class SetupDialog {
public:
    // Receives a form message in place of the modal message box.
    using MessageSink = std::function<void(const std::string& caption, const std::string& text)>;

    explicit SetupDialog(const InstallContext& context);
    ~SetupDialog();

    SetupDialog(const SetupDialog&) = delete;
    SetupDialog& operator=(const SetupDialog&) = delete;

    // How a run checks the services; by default a ServiceProbe with its full
    // time-out.
    void SetProbe(SetupEnvironment::ProbeFunction probe);
    // Tests read the form messages here; an empty sink shows the box again.
    static void SetMessageSink(MessageSink sink);

    // Shows the dialog modally and returns when it is closed.
    void Run();

    std::string LoadText(unsigned id) const { return texts_.LoadText(id); }
    bool IsRunning() const { return running_; }

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void Initialise();
    void Command(int id, int notification);
    void RunSetup();
    void FinishRun();
    void KeepPasswordWithinLimit(int control);
    SetupForm ReadForm() const;
    std::string ControlText(int control) const;
    void ShowFormMessage(const std::string& caption, const std::string& text);
    void ShowResult(const std::string& text, bool repaint);
    void ScrollToEnd();
    void SetButtonsEnabled(bool enabled);
    void ShowProgress(const std::string& text);
    RECT ClientRectOf(HWND control) const;
    void PaintMinimised();
    void OpenAbout();

    InstallContext context_;
    DisplayTexts texts_;
    SetupEnvironment environment_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    bool running_ = false;
    BackgroundRun run_;
    // What each password box held last while within its limit.
    std::string acceptedPassword_[2];
    std::optional<std::string> labelBeforeProgress_;
    RECT labelRectBeforeProgress_{};
};

}  // namespace bootwell
