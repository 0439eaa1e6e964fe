#include "app/run/SetupController.h"

#include "app/report/ReportView.h"
#include "app/texts/ControlIds.h"
#include "app/texts/StringTable.h"

#include <exception>
#include <system_error>
#include <utility>
#include <variant>

namespace bootwell {

namespace {

constexpr std::string_view LineEnd = "\r\n";

SetupController::MessageSink& FormMessageSink()
{
    static SetupController::MessageSink sink;
    return sink;
}

}  // namespace

// What the run writes, carried over to the interface thread in its order.
class SetupController::RunView final : public ReportView {
public:
    explicit RunView(SetupController& controller) : controller_(controller) {}

    void ShowResult(std::string_view text, bool repaint) override
    {
        controller_.Post(
            [&controller = controller_, text = std::string(text), repaint] { controller.ShowResult(text, repaint); });
    }
    void ShowProgress(std::string_view text) override
    {
        controller_.Post([&controller = controller_, text = std::string(text)] { controller.ShowProgress(text); });
    }

private:
    SetupController& controller_;
};

void SetupController::SetMessageSink(MessageSink sink) { FormMessageSink() = std::move(sink); }

SetupController::SetupController(SetupFace& face, SetupEnvironment environment, DisplayTexts texts)
    : face_(face), environment_(std::move(environment)), texts_(std::move(texts))
{
}

SetupController::~SetupController()
{
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SetupController::SetProbe(SetupEnvironment::ProbeFunction probe) { environment_.Probe = std::move(probe); }

void SetupController::SetSignIn(SetupEnvironment::SignInFunction signIn) { environment_.SignIn = std::move(signIn); }

void SetupController::SetRelay(SetupEnvironment::RelayFunction relay) { environment_.Relay = std::move(relay); }

void SetupController::RunSetup()
{
    if (running_) {
        return;
    }
    ShowResult({}, false);
    // The trimmed names go only into the run; the boxes keep what was typed.
    const SetupForm typed = ReadForm();
    std::variant<CheckedForm, FormFault> checked = CheckForm(typed);
    if (const FormFault* fault = std::get_if<FormFault>(&checked)) {
        ShowFormMessage(texts_.LoadText(TextId::Caption), FormFaultMessage(texts_, *fault));
        // The message is fixed and may blame the mailbox for the domain:
        // the field itself says which is wrong and why.
        if (const std::optional<FieldRule> field = FormFaultFieldRule(texts_, *fault, typed, FormFace::Dialog)) {
            face_.ShowFieldRule(field->Field == FormField::Mailbox ? IDC_MAILBOX_NAME : IDC_DOMAIN_NAME, field->Rule);
        }
        return;
    }
    running_ = true;
    face_.ShowBusy(true);
    face_.SetButtonsEnabled(false);
    // The run works on copies: nothing it reads changes under it. What
    // stops it, or keeps it from starting, ends in the report as a line,
    // and the buttons come back.
    try {
        worker_ = std::thread(
            [this, environment = environment_, texts = texts_, form = std::get<CheckedForm>(std::move(checked))] {
                try {
                    RunView view(*this);
                    const SetupOutcome outcome = SetupRun(environment, texts, view).Run(form);
                    // The next press starts from the primary domain this run made.
                    Post([this, primary = outcome.Primary] {
                        environment_.Primary = primary;
                        Finish();
                    });
                } catch (const std::exception& failure) {
                    Post([this, why = std::string(failure.what())] { Stopped(why); });
                }
            });
    } catch (const std::system_error& failure) {
        Stopped(failure.what());
    }
}

void SetupController::ShowResult(std::string_view report, bool repaint)
{
    resultText_ = report;
    face_.ShowReport(resultText_, repaint);
    // The last line in view after every part the run adds.
    face_.ScrollToEnd();
}

void SetupController::Deliver()
{
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard lock(postedMutex_);
        calls.swap(posted_);
    }
    for (const auto& call : calls) {
        call();
    }
}

SetupForm SetupController::ReadForm() const
{
    SetupForm form;
    form.MailboxName = face_.ControlText(IDC_MAILBOX_NAME);
    form.DomainName = face_.ControlText(IDC_DOMAIN_NAME);
    form.Password = face_.ControlText(IDC_PASSWORD);
    form.ConfirmPassword = face_.ControlText(IDC_CONFIRM_PASSWORD);
    form.CloseOpenRelay = face_.Ticked(IDC_CLOSE_OPEN_RELAY);
    return form;
}

void SetupController::ShowFormMessage(const std::string& caption, const std::string& text)
{
    if (FormMessageSink()) {
        FormMessageSink()(caption, text);
        return;
    }
    face_.ShowMessageBox(caption, text);
}

// The result box's label tells what the run waits for, across the box
// beneath it, as the wait's text is longer than its own; an empty text
// puts its own back.
void SetupController::ShowProgress(std::string_view text)
{
    if (text.empty()) {
        if (labelBeforeProgress_) {
            face_.SetResultLabel(*labelBeforeProgress_, false);
            labelBeforeProgress_.reset();
        }
        return;
    }
    if (!labelBeforeProgress_) {
        labelBeforeProgress_ = face_.ControlText(IDC_RESULT_LABEL);
    }
    face_.SetResultLabel(text, true);
}

void SetupController::Stopped(std::string_view why)
{
    std::string report = resultText_;
    if (!report.empty() && !report.ends_with(LineEnd)) {
        report += LineEnd;
    }
    report += texts_.Format(TextId::SetupStopped, {why});
    report += LineEnd;
    ShowResult(report, true);
    Finish();
}

void SetupController::Finish()
{
    if (worker_.joinable()) {
        worker_.join();
    }
    ShowProgress({});
    // However the run ended, its report's end is in view and the buttons
    // are back.
    face_.ScrollToEnd();
    face_.SetButtonsEnabled(true);
    running_ = false;
    face_.ShowBusy(false);
    face_.RunEnded();
}

void SetupController::Post(std::function<void()> call)
{
    {
        const std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(call));
    }
    face_.Wake();
}

}  // namespace bootwell
