#pragma once

#include "app/DisplayTexts.h"
#include "app/ReportView.h"
#include "app/SetupForm.h"
#include "app/SetupRun.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace bootwell {

// A press of Setup as every dialog handles it. The form is checked on the
// interface thread: a rule that fails shows its message and nothing starts.
// A form that passes is run on a thread of its own, so that the window
// stays alive while a silent service is probed.
class BackgroundRun {
public:
    // Shows a form message, modally, owned by the dialog.
    using ShowMessage = std::function<void(const std::string& caption, const std::string& text)>;

    BackgroundRun() = default;
    ~BackgroundRun();

    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // The form as checked (its names trimmed), or nullopt once the failing
    // rule's message has been shown.
    static std::optional<SetupForm> CheckForm(SetupForm form, const DisplayTexts& texts, const ShowMessage& show);

    // The view must carry each call over to the interface thread, in order;
    // `finished` is called on the run's thread once the report is complete,
    // and must bring the dialog to call Join.
    void Start(const SetupEnvironment& environment, const DisplayTexts& texts, SetupForm form,
               std::unique_ptr<ReportView> view, std::function<void()> finished);
    void Join();
    bool Running() const { return worker_.joinable(); }

private:
    std::thread worker_;
};

}  // namespace bootwell
