#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bootwell {

// The first IPv4 address of a host name, in network byte order; nullopt
// when the name does not resolve. Asks the system's resolver.
std::optional<uint32_t> ResolveIpv4(std::string_view host);

}  // namespace bootwell
