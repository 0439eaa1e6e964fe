#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// Names as the check asks for them and compares them: DNS names compare
// ignoring ASCII case, and "example.com." is "example.com".
std::string FoldedDnsName(std::string_view name);

// A name the check may ask for: labels of letters, digits, '-' and '_'
// (for _dmarc and the names SPF records point at), 1 to 63 bytes each,
// at most 253 bytes in all, one trailing dot allowed.
bool IsDnsName(std::string_view name);
// The same, '/' allowed besides, as in the names RFC 2317 delegates parts
// of a reverse zone under ("0/25.2.0.192.in-addr.arpa"): a name an alias
// (CNAME) may lead to.
bool IsAliasTarget(std::string_view name);

// A host name that names this machine in the world: two labels at least,
// and not one of the names systems give a machine that has none
// (localhost, *.localdomain, *.local).
bool IsFullHostName(std::string_view name);

}  // namespace bootwell
