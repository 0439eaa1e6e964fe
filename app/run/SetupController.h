#pragma once

#include "app/run/SetupRun.h"
#include "app/setup/SetupForm.h"
#include "app/texts/DisplayTexts.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bootwell {

// What a dialog does for a Setup run, in its own toolkit's terms. The
// controller calls every member on the interface thread, but Wake.
class SetupFace {
public:
    virtual ~SetupFace() = default;

    // A control's text as typed, by its id (IDC_MAILBOX_NAME,
    // IDC_RESULT_LABEL, ...), in UTF-8 as the program holds every text; a
    // password box's in the local encoding (the system's code page on
    // Windows), whose bytes the stored digests are made of. Whether a check
    // box is ticked.
    virtual std::string ControlText(int control) const = 0;
    virtual bool Ticked(int control) const = 0;
    // A form message, in a modal box that the dialog owns.
    virtual void ShowMessageBox(const std::string& caption, const std::string& text) = 0;
    // The rule a field breaks, shown at that edit box (IDC_MAILBOX_NAME,
    // IDC_DOMAIN_NAME) once the message box is closed.
    virtual void ShowFieldRule(int control, const std::string& rule) = 0;
    // The whole report so far; with repaint, drawn at once.
    virtual void ShowReport(std::string_view report, bool repaint) = 0;
    // The report's last line in view, however its lines wrap.
    virtual void ScrollToEnd() = 0;
    // Setup and Close.
    virtual void SetButtonsEnabled(bool enabled) = 0;
    // The result box's label, as wide as the template makes it, or across
    // the box beneath it while it tells what a run waits for.
    virtual void SetResultLabel(std::string_view text, bool acrossTheBox) = 0;
    // The busy pointer over the dialog while a run works.
    virtual void ShowBusy(bool busy) = 0;
    // A run has ended and its report is complete.
    virtual void RunEnded() {}
    // Called from the run's thread: the interface thread is to call the
    // controller's Deliver soon. It may be dropped once the dialog is gone.
    virtual void Wake() = 0;
};

// A press of Setup as every dialog handles it, and everything a run's state
// is: the form is checked on the interface thread, and a rule that fails
// shows its message and starts nothing; a form that passes is run on a
// thread of its own, so that the window stays alive while a silent service
// is probed. What the run shows reaches the face in the order it was
// written. While a run is in progress the buttons are off and the dialog
// may not be closed.
class SetupController {
public:
    // Receives a form message in place of the modal box.
    using MessageSink = std::function<void(const std::string& caption, const std::string& text)>;
    // Tests read the form messages here; an empty sink shows the box again.
    static void SetMessageSink(MessageSink sink);

    SetupController(SetupFace& face, SetupEnvironment environment, DisplayTexts texts);
    // Waits for a run in progress to end.
    ~SetupController();

    SetupController(const SetupController&) = delete;
    SetupController& operator=(const SetupController&) = delete;

    // How a run checks the services; by default a ServiceProbe with its full
    // time-out. Not while a run is in progress.
    void SetProbe(SetupEnvironment::ProbeFunction probe);
    // How a run signs in with the new mailbox; none: it signs in nowhere.
    void SetSignIn(SetupEnvironment::SignInFunction signIn);
    // How a run that closed the relay tests it; none: it tests nothing.
    void SetRelay(SetupEnvironment::RelayFunction relay);
    const DisplayTexts& Texts() const { return texts_; }

    // The handler of Setup and Enter: nothing while a run is in progress.
    void RunSetup();
    bool Running() const { return running_; }
    // Close, Esc and the close box are refused while a run is in progress,
    // so that no run is cut off in the middle of a file write.
    bool MayClose() const { return !running_; }
    // The report as shown, with "\r\n" line ends.
    const std::string& ResultText() const { return resultText_; }
    void ShowResult(std::string_view report, bool repaint);

    // What the run's thread has handed over since, in its order; the face
    // calls it on the interface thread once woken.
    void Deliver();

private:
    class RunView;

    SetupForm ReadForm() const;
    void ShowFormMessage(const std::string& caption, const std::string& text);
    void ShowProgress(std::string_view text);
    // The run ended before its end, or never began: why, as the report's
    // last line.
    void Stopped(std::string_view why);
    void Finish();
    // From the run's thread.
    void Post(std::function<void()> call);

    SetupFace& face_;
    SetupEnvironment environment_;
    DisplayTexts texts_;
    std::string resultText_;
    bool running_ = false;
    // The result label's own text while it tells what the run waits for.
    std::optional<std::string> labelBeforeProgress_;

    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::thread worker_;
};

}  // namespace bootwell
