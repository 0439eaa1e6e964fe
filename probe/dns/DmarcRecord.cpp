#include "probe/dns/DmarcRecord.h"

#include "text/AsciiText.h"

#include <array>

namespace bootwell {

namespace {

constexpr std::string_view Version = "DMARC1";
constexpr std::array<std::string_view, 3> Policies{"none", "quarantine", "reject"};

// Blanks as the record's grammar allows them around tags and values.
std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view Blanks = " \t";
    const std::size_t start = text.find_first_not_of(Blanks);
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(Blanks) - start + 1);
}

struct Tag {
    std::string_view Name;
    std::string_view Value;
};

// The tag at the front of text, which loses it and its ';'.
std::optional<Tag> NextTag(std::string_view& text)
{
    const std::size_t end = text.find(';');
    const std::string_view tag = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t equals = tag.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return Tag{Trimmed(tag.substr(0, equals)), Trimmed(tag.substr(equals + 1))};
}

}  // namespace

bool DmarcRecord::IsDmarc(std::string_view text)
{
    // The version is the first tag, its value spelled exactly so.
    const auto first = NextTag(text);
    return first && first->Name == "v" && first->Value == Version;
}

std::optional<DmarcRecord> DmarcRecord::Parse(std::string_view text)
{
    if (!IsDmarc(text)) {
        return std::nullopt;
    }
    NextTag(text);
    DmarcRecord record;
    while (!Trimmed(text).empty()) {
        const auto tag = NextTag(text);
        if (!tag || tag->Name != "p") {
            continue;
        }
        for (const std::string_view policy : Policies) {
            if (EqualsIgnoringAsciiCase(tag->Value, policy)) {
                record.Policy = policy;
            }
        }
        break;
    }
    return record;
}

}  // namespace bootwell
