#pragma once

#include "app/ReportView.h"

#include <cstdio>
#include <string_view>

namespace bootwell {

// The report on a stream, each new part as it is written, with plain line
// ends; and what the run waits for on one line of another stream (a
// terminal) that it overwrites. Either stream may be absent.
class StreamView : public ReportView {
public:
    StreamView(std::FILE* report, std::FILE* progress);

    void ShowResult(std::string_view text, bool repaint) override;
    void ScrollToEnd() override {}
    void SetButtonsEnabled(bool /*enabled*/) override {}
    void ShowProgress(std::string_view text) override;

private:
    void ClearProgress();

    std::FILE* report_;
    std::FILE* progress_;
    std::size_t written_ = 0;
    // The length of the progress line on screen; 0 when none is.
    std::size_t progressWidth_ = 0;
};

}  // namespace bootwell
