#pragma once

#include <string_view>

namespace bootwell {

// What a Setup run needs from whatever shows its report: the dialog's
// result box, or standard output in unattended mode.
class ReportView {
public:
    virtual ~ReportView() = default;

    // The whole report so far. With repaint the view makes it visible at
    // once, although the run is still busy.
    virtual void ShowResult(std::string_view text, bool repaint) = 0;
    // Brings the report's last lines into view.
    virtual void ScrollToEnd() = 0;
    // The Setup and Close buttons.
    virtual void SetButtonsEnabled(bool enabled) = 0;
};

}  // namespace bootwell
