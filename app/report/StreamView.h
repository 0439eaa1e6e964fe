#pragma once

#include "app/report/ReportView.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string_view>

namespace bootwell {

// The report on a stream, each new part as it is written, with plain line
// ends; and what the run waits for on one line of another stream (a
// terminal) that it overwrites. Either stream may be absent.
class StreamView : public ReportView {
public:
    // How many characters a line of the progress stream holds; 0: no limit.
    using Columns = std::function<std::size_t()>;

    // The progress line fits the terminal behind `progress`, as wide as it
    // is at each update.
    StreamView(std::FILE* report, std::FILE* progress);
    StreamView(std::FILE* report, std::FILE* progress, Columns columns);

    void ShowResult(std::string_view text, bool repaint) override;
    void ShowProgress(std::string_view text) override;

private:
    void ClearProgress();

    std::FILE* report_;
    std::FILE* progress_;
    Columns columns_;
    std::size_t written_ = 0;
    // How many characters the progress line on screen has; 0 when none is.
    std::size_t progressWidth_ = 0;
};

}  // namespace bootwell
