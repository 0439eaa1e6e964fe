#include "probe/dns/DnsName.h"

#include "text/AsciiText.h"

#include <algorithm>
#include <array>

namespace bootwell {

namespace {

constexpr std::size_t MaxLabel = 63;
constexpr std::size_t MaxName = 253;
constexpr std::array<std::string_view, 2> LocalSuffixes{".localdomain", ".local"};
// localhost.localdomain and its kind.
constexpr std::string_view LocalHost = "localhost.";

bool IsLabelByte(char c) { return IsAsciiLetterOrDigit(c) || c == '-' || c == '_'; }

bool IsAliasTargetByte(char c) { return IsLabelByte(c) || c == '/'; }

template <typename LabelByte>
bool IsNameOf(std::string_view name, LabelByte labelByte)
{
    if (!name.empty() && name.back() == '.') {
        name.remove_suffix(1);
    }
    if (name.empty() || name.size() > MaxName) {
        return false;
    }
    std::size_t label = 0;
    for (const char c : name) {
        if (c == '.') {
            if (label == 0) {
                return false;
            }
            label = 0;
        } else if (!labelByte(c) || ++label > MaxLabel) {
            return false;
        }
    }
    return label > 0;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

std::string FoldedDnsName(std::string_view name)
{
    if (!name.empty() && name.back() == '.') {
        name.remove_suffix(1);
    }
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldAsciiCase);
    return folded;
}

bool IsDnsName(std::string_view name) { return IsNameOf(name, IsLabelByte); }

bool IsAliasTarget(std::string_view name) { return IsNameOf(name, IsAliasTargetByte); }

bool IsFullHostName(std::string_view name)
{
    const std::string folded = FoldedDnsName(name);
    if (!IsDnsName(folded) || folded.find('.') == std::string::npos || folded.starts_with(LocalHost)) {
        return false;
    }
    return std::none_of(LocalSuffixes.begin(), LocalSuffixes.end(),
                        [&](std::string_view suffix) { return EndsWithIgnoringCase(folded, suffix); });
}

}  // namespace bootwell
