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
    // What the run waits for, outside the report ("Waiting for SMTP at
    // 127.0.0.1:25, 12 s of 120"); an empty text ends the wait and puts
    // back what the view showed before.
    virtual void ShowProgress(std::string_view text) = 0;
};

}  // namespace bootwell
