/*
 * Writes a run's report to one stream as it grows, and a single overwritten progress line to
 * another. ShowResult is always handed the whole report so far; `written_` records how much of it
 * has already gone out, so each call writes only the new tail, with plain line ends. Progress
 * lines start with a carriage return and are padded with blanks. The progress line is wiped before
 * new report text so that the report goes on at column 0.
 */
#include "app/StreamView.h"

#include "app/SetupRun.h"

#include <string>

namespace bootwell {

StreamView::StreamView(std::FILE* report, std::FILE* progress) : report_(report), progress_(progress) {}

void StreamView::ShowResult(std::string_view text, bool /*repaint*/)
{
    // A text shorter than what was written can only be a new report, so writing starts again from
    // its beginning.
    if (text.size() < written_) {
        written_ = 0;  // a new report
    }
    // Even with no report stream, or nothing new, the length is recorded so that the next text is
    // measured against it.
    if (report_ == nullptr || text.size() == written_) {
        written_ = text.size();
        return;
    }
    // The report goes on where the progress line stood.
    ClearProgress();
    // Only the part past `written_`: a text of 120 characters after 80 were written gives the last
    // 40.
    const std::string part = PlainLineEnds(text.substr(written_));
    std::fwrite(part.data(), 1, part.size(), report_);
    written_ = text.size();
    std::fflush(report_);
}

void StreamView::ShowProgress(std::string_view text)
{
    if (progress_ == nullptr) {
        return;
    }
    if (text.empty()) {
        ClearProgress();
        return;
    }
    // Blanks cover what is left of a longer line before.
    const std::size_t cover = progressWidth_ > text.size() ? progressWidth_ - text.size() : 0;
    // The view is not null-terminated, so its length is passed through %.*s.
    std::fprintf(progress_, "\r%.*s%*s", static_cast<int>(text.size()), text.data(), static_cast<int>(cover), "");
    std::fflush(progress_);
    progressWidth_ = text.size();
}

void StreamView::ClearProgress()
{
    if (progress_ == nullptr || progressWidth_ == 0) {
        return;
    }
    // Blanks over the old line, then a second carriage return, so that the next write starts at
    // column 0 of an empty line.
    std::fprintf(progress_, "\r%*s\r", static_cast<int>(progressWidth_), "");
    std::fflush(progress_);
    progressWidth_ = 0;
}

}  // namespace bootwell
