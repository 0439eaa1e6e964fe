#include "text/AsciiText.h"

namespace bootwell {

char FoldAsciiCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text)
{
    std::string lower;
    lower.reserve(text.size());
    for (const char c : text) {
        lower += FoldAsciiCase(c);
    }
    return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view part, std::size_t from)
{
    for (std::size_t at = from; at + part.size() <= text.size(); ++at) {
        if (StartsWithIgnoringAsciiCase(text.substr(at), part)) {
            return at;
        }
    }
    return std::string_view::npos;
}

std::string PrintableAscii(std::string_view text, std::size_t limit)
{
    std::string shown;
    for (const char c : text) {
        if (shown.size() == limit) {
            break;
        }
        if (c >= ' ' && c <= '~') {
            shown += c;
        }
    }
    return shown;
}

bool IsAsciiDigits(std::string_view text)
{
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!IsAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

bool IsAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string_view TrimAscii(std::string_view text, std::string_view set)
{
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

std::string_view TrimAsciiBlanks(std::string_view text) { return TrimAscii(text, AsciiBlanks); }

}  // namespace bootwell
