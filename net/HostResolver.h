#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// IPv4 addresses are kept as 32-bit numbers in network byte order.

// Looks a host name up as ResolveIpv4 does; tests give one that never asks
// a name server.
using Ipv4Resolver = std::function<std::optional<uint32_t>(std::string_view host)>;

// The first IPv4 address of a host name; nullopt when the name does not
// resolve. Asks the system's resolver.
std::optional<uint32_t> ResolveIpv4(std::string_view host);

// The address a dotted-decimal text names; nullopt for any other text.
std::optional<uint32_t> ParseDottedIpv4(std::string_view text);

// The dotted-decimal text of an address.
std::string DottedIpv4(uint32_t address);

// This machine's name as the socket layer gives it; nullopt when it cannot.
std::optional<std::string> LocalHostName();

}  // namespace bootwell
