#include "app/report/StreamView.h"

#include "app/host/StreamText.h"
#include "app/host/Terminal.h"
#include "app/setup/RunOutcome.h"

#include <algorithm>
#include <string>
#include <utility>

namespace bootwell {

namespace {

// A byte that goes on a UTF-8 character begun before it.
bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The text cut to fewer characters than the line holds: a line written to
// its last column wraps on many terminals, and the next update would then
// start a new line instead of overwriting this one.
std::string_view FitToLine(std::string_view text, std::size_t columns)
{
    if (columns == 0) {
        return text;
    }
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!ContinuesCharacter(text[at]) && ++characters == columns) {
            return text.substr(0, at);
        }
    }
    return text;
}

std::size_t CharacterCount(std::string_view text)
{
    std::size_t characters = 0;
    for (const char c : text) {
        characters += ContinuesCharacter(c) ? 0 : 1;
    }
    return characters;
}

}  // namespace

StreamView::StreamView(std::FILE* report, std::FILE* progress)
    : StreamView(report, progress, [progress] { return progress != nullptr ? TerminalColumns(progress) : 0; })
{
}

StreamView::StreamView(std::FILE* report, std::FILE* progress, Columns columns)
    : report_(report), progress_(progress), columns_(std::move(columns))
{
}

void StreamView::ShowResult(std::string_view text, bool /*repaint*/)
{
    if (text.size() < written_) {
        written_ = 0;  // a new report
    }
    if (report_ == nullptr || text.size() == written_) {
        written_ = text.size();
        return;
    }
    // The report goes on where the progress line stood.
    ClearProgress();
    WriteText(report_, PlainLineEnds(text.substr(written_)));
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
    const std::size_t columns = columns_();
    text = FitToLine(text, columns);
    const std::size_t width = CharacterCount(text);
    // Blanks cover what is left of a longer line before, as far as the line
    // still reaches.
    std::size_t cover = progressWidth_ > width ? progressWidth_ - width : 0;
    if (columns != 0) {
        cover = std::min(cover, columns - 1 - width);
    }
    WriteText(progress_, "\r" + std::string(text) + std::string(cover, ' '));
    std::fflush(progress_);
    progressWidth_ = width;
}

void StreamView::ClearProgress()
{
    if (progress_ == nullptr || progressWidth_ == 0) {
        return;
    }
    // A terminal made narrower meanwhile has wrapped the line already; the
    // blanks at least do not wrap once more.
    const std::size_t columns = columns_();
    const std::size_t blanks = columns != 0 ? std::min(progressWidth_, columns - 1) : progressWidth_;
    WriteText(progress_, "\r" + std::string(blanks, ' ') + "\r");
    std::fflush(progress_);
    progressWidth_ = 0;
}

}  // namespace bootwell
