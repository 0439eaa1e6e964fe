#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sockaddr;

namespace bootwell {

// An IPv4 or IPv6 address as DNS answers, interfaces and the server's
// configuration give it. Read and written by our own code, not the
// platform's, so that both builds accept the same texts and spell an
// address the same way (RFC 5952).
class IpAddress {
public:
    enum class Family : uint8_t { V4, V6 };

    static constexpr int V4Bits = 32;
    static constexpr int V6Bits = 128;

    // 0.0.0.0
    IpAddress() = default;
    // Four bytes make an IPv4 address, sixteen an IPv6 one; nothing for
    // any other length.
    static std::optional<IpAddress> FromBytes(std::span<const uint8_t> bytes);
    // The address of an IPv4 or IPv6 socket address; nothing for another family.
    static std::optional<IpAddress> FromSocketAddress(const sockaddr& address);
    // Dotted decimal without leading zeros, or IPv6 text (with "::" and a
    // dotted tail as RFC 4291 allows), without brackets or zone.
    static std::optional<IpAddress> Parse(std::string_view text);

    Family Kind() const { return family_; }
    int Bits() const { return family_ == Family::V4 ? V4Bits : V6Bits; }
    std::span<const uint8_t> Bytes() const;
    std::string Text() const;

    bool IsLoopback() const;
    bool IsLinkLocal() const;
    // Behind a router that translates: RFC 1918, the shared space of RFC
    // 6598 that carriers translate, and IPv6 unique local addresses.
    bool IsPrivate() const;
    // What the rest of the Internet can reach: none of the above, nor an
    // unspecified, multicast or reserved address.
    bool IsPublic() const;
    // Addresses a question may not be sent to: 0.0.0.0/8 and ::, the
    // broadcast address 255.255.255.255, and multicast (224.0.0.0/4,
    // ff00::/8); an IPv4-mapped IPv6 address as its IPv4 address.
    bool IsUnspecified() const;
    bool IsBroadcast() const;
    bool IsMulticast() const;

    // Whether the first prefixLength bits equal the network's; false
    // across families.
    bool InNetwork(const IpAddress& network, int prefixLength) const;
    // Whether the network of that prefix holds any public address at all.
    bool NetworkHoldsPublic(int prefixLength) const;

    // "2.2.0.192.in-addr.arpa", or the 32 nibbles under "ip6.arpa".
    std::string ReverseName() const;

    auto operator<=>(const IpAddress&) const = default;

private:
    Family family_ = Family::V4;
    std::array<uint8_t, 16> bytes_{};
};

}  // namespace bootwell
