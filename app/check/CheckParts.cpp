#include "app/check/CheckParts.h"

#include <algorithm>

namespace bootwell {

std::string_view PartName(CheckPart part)
{
    for (const CheckPartName& each : CheckPartNames) {
        if (each.Part == part) {
            return each.Name;
        }
    }
    return {};
}

std::optional<CheckParts> CheckParts::Parse(std::string_view text)
{
    CheckParts parts;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string_view name = text.substr(at, end - at);
        at = end + 1;
        const auto named = std::find_if(CheckPartNames.begin(), CheckPartNames.end(),
                                        [name](const CheckPartName& each) { return each.Name == name; });
        if (named == CheckPartNames.end() || parts.Has(named->Part)) {
            return std::nullopt;
        }
        parts.Add(named->Part);
    }
    return parts;
}

CheckParts& CheckParts::Add(CheckPart part)
{
    bits_ |= Bit(part);
    return *this;
}

std::string CheckParts::Text() const
{
    std::string text;
    for (const CheckPartName& each : CheckPartNames) {
        if (Has(each.Part)) {
            text += (text.empty() ? "" : ",") + std::string(each.Name);
        }
    }
    return text;
}

bool Includes(const std::optional<CheckParts>& only, CheckPart part) { return !only || only->Has(part); }

}  // namespace bootwell
