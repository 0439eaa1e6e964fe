#include "probe/dns/DmarcRecord.h"

#include "text/AsciiText.h"
#include "text/DecimalNumber.h"

#include <algorithm>
#include <array>
#include <utility>

namespace bootwell {

namespace {

constexpr std::string_view Version = "DMARC1";
constexpr std::array<std::string_view, 3> Policies{"none", "quarantine", "reject"};
constexpr std::string_view TagSeparator = "; ";
constexpr int FullPercent = 100;

// The tag at the front of text, which loses it and its ';'; nothing for a
// piece without '='.
std::optional<DmarcRecord::Tag> NextTag(std::string_view& text)
{
    const std::size_t end = text.find(';');
    const std::string_view tag = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t equals = tag.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return DmarcRecord::Tag{std::string(TrimAsciiBlanks(tag.substr(0, equals))),
                            std::string(TrimAsciiBlanks(tag.substr(equals + 1)))};
}

// One of the three policies, as the record spells it in any letter case.
std::string PolicyOf(std::string_view value)
{
    for (const std::string_view policy : Policies) {
        if (EqualsIgnoringAsciiCase(value, policy)) {
            return std::string(policy);
        }
    }
    return {};
}

// A DMARC URI begins with a scheme ("mailto:..."): one at least among the
// comma-separated list.
bool HoldsUri(std::string_view list)
{
    const auto isSchemeByte = [](char c) { return IsAsciiLetterOrDigit(c) || c == '+' || c == '-' || c == '.'; };
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view uri = TrimAsciiBlanks(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const std::size_t colon = uri.find(':');
        if (colon != std::string_view::npos && colon > 0 && colon + 1 < uri.size() && IsAsciiLetter(uri[0]) &&
            std::all_of(uri.begin(), uri.begin() + static_cast<std::ptrdiff_t>(colon), isSchemeByte)) {
            return true;
        }
    }
    return false;
}

// Tag names are ABNF strings, which match in any letter case.
bool Named(const DmarcRecord::Tag& tag, std::string_view name) { return EqualsIgnoringAsciiCase(tag.Name, name); }

}  // namespace

bool DmarcRecord::IsDmarc(std::string_view text)
{
    // The version is the first tag, its value spelled exactly so.
    const auto first = NextTag(text);
    return first && Named(*first, "v") && first->Value == Version;
}

std::optional<std::string> DmarcRecord::VersionFirst(std::string_view text)
{
    if (IsDmarc(text)) {
        return std::nullopt;
    }
    std::string rest;
    bool versioned = false;
    while (!TrimAsciiBlanks(text).empty()) {
        const auto tag = NextTag(text);
        if (!tag) {
            continue;
        }
        if (Named(*tag, "v") && tag->Value == Version && !versioned) {
            versioned = true;
            continue;
        }
        rest += std::string(TagSeparator) + tag->Name + "=" + tag->Value;
    }
    if (!versioned) {
        return std::nullopt;
    }
    return "v=" + std::string(Version) + rest;
}

std::optional<DmarcRecord> DmarcRecord::Parse(std::string_view text)
{
    if (!IsDmarc(text)) {
        return std::nullopt;
    }
    NextTag(text);
    DmarcRecord record;
    bool policySeen = false;
    bool subdomainPolicySeen = false;
    bool reportsSeen = false;
    bool percentSeen = false;
    bool testingSeen = false;
    while (!TrimAsciiBlanks(text).empty()) {
        auto tag = NextTag(text);
        if (!tag) {
            continue;
        }
        // A tag given twice counts as first given.
        if (Named(*tag, "p") && !std::exchange(policySeen, true)) {
            record.Policy = PolicyOf(tag->Value);
            record.BadPolicy = record.Policy.empty();
        } else if (Named(*tag, "sp") && !std::exchange(subdomainPolicySeen, true)) {
            record.SubdomainPolicy = PolicyOf(tag->Value);
            record.BadSubdomainPolicy = record.SubdomainPolicy.empty();
        } else if (Named(*tag, "rua") && !std::exchange(reportsSeen, true)) {
            record.AsksForReports = HoldsUri(tag->Value);
        } else if (Named(*tag, "pct") && !std::exchange(percentSeen, true)) {
            const auto percent = ParseDecimal<int>(tag->Value);
            record.Percent = percent && *percent <= FullPercent ? *percent : FullPercent;
        } else if (Named(*tag, "t") && !std::exchange(testingSeen, true)) {
            record.Testing = EqualsIgnoringAsciiCase(tag->Value, "y");
        }
        record.Tags.push_back(std::move(*tag));
    }
    return record;
}

std::string DmarcRecord::AppliedPolicy() const
{
    if (Valid()) {
        return Policy;
    }
    return AsksForReports ? std::string(Policies.front()) : std::string();
}

std::string DmarcRecord::AppliedSubdomainPolicy() const
{
    if (Valid() && !SubdomainPolicy.empty()) {
        return SubdomainPolicy;
    }
    return AppliedPolicy();
}

std::string DmarcRecord::WithPolicy(std::string_view policy, const std::vector<Tag>& others) const
{
    std::vector<Tag> tags;
    bool placed = false;
    for (const Tag& tag : Tags) {
        if (Named(tag, "p")) {
            if (!std::exchange(placed, true)) {
                tags.push_back({"p", std::string(policy)});
            }
        } else if (!(Named(tag, "sp") && BadSubdomainPolicy)) {
            tags.push_back(tag);
        }
    }
    if (!placed) {
        tags.insert(tags.begin(), {"p", std::string(policy)});
    }
    for (const Tag& other : others) {
        const bool held = std::any_of(tags.begin(), tags.end(), [&](const Tag& tag) { return Named(tag, other.Name); });
        if (!held && !(Named(other, "sp") && PolicyOf(other.Value).empty())) {
            tags.push_back(other);
        }
    }
    std::string text = "v=" + std::string(Version);
    for (const Tag& tag : tags) {
        text += std::string(TagSeparator) + tag.Name + "=" + tag.Value;
    }
    return text;
}

std::string DmarcRecord::Weaker(std::string_view policy)
{
    const int strength = Strength(policy);
    return std::string(Policies[static_cast<std::size_t>(std::max(strength - 1, 0))]);
}

int DmarcRecord::Strength(std::string_view policy)
{
    const auto found = std::find(Policies.begin(), Policies.end(), policy);
    return found == Policies.end() ? -1 : static_cast<int>(found - Policies.begin());
}

}  // namespace bootwell
