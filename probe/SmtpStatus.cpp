#include "probe/SmtpStatus.h"

#include "text/AsciiText.h"

namespace bootwell {

namespace {

constexpr std::size_t CodeLength = 3;
// RFC 3463: a subject and a detail are each up to three digits.
constexpr std::size_t MostDigits = 3;

// Up to MostDigits digits at the front of `text`, taken off it.
std::optional<int> TakeNumber(std::string_view& text)
{
    std::size_t length = 0;
    int value = 0;
    while (length < text.size() && length < MostDigits && IsAsciiDigit(text[length])) {
        value = value * 10 + (text[length] - '0');
        ++length;
    }
    if (length == 0) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return value;
}

}  // namespace

std::optional<EnhancedStatus> EnhancedStatus::Of(std::string_view replyLine)
{
    if (replyLine.size() < CodeLength + 2 || (replyLine[CodeLength] != ' ' && replyLine[CodeLength] != '-')) {
        return std::nullopt;
    }
    std::string_view rest = replyLine.substr(CodeLength + 1);
    const std::optional<int> classOf = TakeNumber(rest);
    if (!classOf || rest.empty() || rest.front() != '.') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    const std::optional<int> subject = TakeNumber(rest);
    if (!subject || rest.empty() || rest.front() != '.') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    const std::optional<int> detail = TakeNumber(rest);
    if (!detail || (!rest.empty() && rest.front() != ' ')) {
        return std::nullopt;
    }
    // Only 2, 4 and 5 are classes, and only the reply's own.
    if (*classOf != replyLine.front() - '0' || (*classOf != 2 && *classOf != 4 && *classOf != 5)) {
        return std::nullopt;
    }
    return EnhancedStatus{*classOf, *subject, *detail};
}

}  // namespace bootwell
