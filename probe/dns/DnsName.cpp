/*
 * Decides whether a name can stand for this machine to the world: it must parse as a DNS name,
 * hold a dot, and not be a localhost or local-network name.
 */
#include "probe/dns/DnsName.h"

#include "domain/DomainName.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace bootwell {

namespace {

constexpr std::array<std::string_view, 2> LocalSuffixes{".localdomain", ".local"};
// localhost.localdomain and its kind.
constexpr std::string_view LocalHost = "localhost.";

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    // Checking the size first keeps substr from starting before the text.
    return text.size() >= suffix.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

bool IsFullHostName(std::string_view name)
{
    const std::optional<DomainName> host = DomainName::FromDns(name);
    if (!host || host->Ascii().find('.') == std::string::npos || host->Ascii().starts_with(LocalHost)) {
        return false;
    }
    // The suffixes match without regard to case, so "mail.Example.LOCAL" is refused.
    return std::none_of(LocalSuffixes.begin(), LocalSuffixes.end(),
                        [&](std::string_view suffix) { return EndsWithIgnoringCase(host->Ascii(), suffix); });
}

}  // namespace bootwell
