#pragma once

#include "net/IpAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

struct ParsedDnsServer;

// The DNS server a check asks instead of the system's: an address, never a
// name (a name would need a resolver to find the resolver), and a port.
struct DnsServerAddress {
    static constexpr uint16_t DefaultPort = 53;

    IpAddress Address;
    uint16_t Port = DefaultPort;

    // 192.0.2.53, 192.0.2.53:5353, [2001:db8::53] or [2001:db8::53]:5353.
    static ParsedDnsServer Parse(std::string_view text);

    // As Parse reads it; the port only when it is not 53.
    std::string Text() const;

    bool operator==(const DnsServerAddress&) const = default;
};

struct ParsedDnsServer {
    std::optional<DnsServerAddress> Server;
    // What is wrong with the text when Server is empty, in words for the
    // administrator who typed it.
    std::string Error;
};

}  // namespace bootwell
