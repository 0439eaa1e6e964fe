/*
 * Checks a Setup form on the calling thread and, once it passes, runs SetupRun on one worker
 * thread that owns the view and the `finished` callback; Join, which the destructor also calls,
 * waits for that worker.
 */
#include "app/BackgroundRun.h"

#include "app/StringTable.h"

#include <utility>

namespace bootwell {

BackgroundRun::~BackgroundRun() { Join(); }

std::optional<SetupForm> BackgroundRun::CheckForm(SetupForm form, const DisplayTexts& texts, const ShowMessage& show)
{
    const std::string caption = texts.LoadText(TextId::Caption);
    if (const std::optional<unsigned> message = ValidateForm(form)) {
        show(caption, texts.LoadText(*message));
        return std::nullopt;
    }
    return form;
}

void BackgroundRun::Start(const SetupEnvironment& environment, const DisplayTexts& texts, SetupForm form,
                          std::unique_ptr<ReportView> view, std::function<void()> finished)
{
    // The previous run's thread is waited for first, because assigning a new thread to a
    // still-joinable std::thread calls std::terminate.
    Join();
    worker_ = std::thread([environment, texts, form = std::move(form), view = std::move(view),
                           finished = std::move(finished)] {
        SetupRun(environment, texts, *view).Run(form);
        finished();
    });
}

void BackgroundRun::Join()
{
    if (worker_.joinable()) {
        worker_.join();
    }
}

}  // namespace bootwell
