#include "probe/PeerCertificate.h"

#include "text/AsciiText.h"

#include <algorithm>

namespace bootwell {

namespace {

// A name with its one trailing dot, as a full name may be written, left off.
std::string_view WithoutRootDot(std::string_view name)
{
    if (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    return name;
}

bool Covers(std::string_view pattern, std::string_view host)
{
    pattern = WithoutRootDot(pattern);
    host = WithoutRootDot(host);
    if (!pattern.starts_with("*.")) {
        return EqualsIgnoringAsciiCase(pattern, host);
    }
    // The wildcard is the first label, whole, of a name with two more at
    // least: "*.com" is no one's.
    const std::string_view rest = pattern.substr(1);
    const std::size_t firstDot = host.find('.');
    return rest.find('.', 1) != std::string_view::npos && firstDot != std::string_view::npos && firstDot > 0 &&
           EqualsIgnoringAsciiCase(rest, host.substr(firstDot));
}

}  // namespace

void PeerCertificate::AddName(std::string_view name)
{
    const bool printable = std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7f; });
    if (name.empty() || name.size() > LongestName || !printable || Names.size() >= MostNames) {
        return;
    }
    Names.emplace_back(name);
}

bool PeerCertificate::IsFor(std::string_view host) const
{
    return !host.empty() &&
           std::any_of(Names.begin(), Names.end(), [host](const std::string& name) { return Covers(name, host); });
}

}  // namespace bootwell
