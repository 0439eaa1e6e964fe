#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// The organisational domain of RFC 7489 section 3.2 (the name registered
// under a public suffix: example.co.uk for mail.example.co.uk), found with
// the Public Suffix List built into libpsl, so that both builds answer
// alike whatever list a machine may keep. Nothing for a name that is
// itself a public suffix, or when no list is built in.
std::optional<std::string> OrganisationalDomain(std::string_view domain);

}  // namespace bootwell
