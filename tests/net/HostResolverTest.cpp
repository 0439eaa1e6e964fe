// The resolver reads an address's text as IpAddress does, on both
// platforms alike, and keeps it in network byte order.
#include "net/HostResolver.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace bootwell {
namespace {

std::optional<uint32_t> InNetworkOrder(std::array<uint8_t, 4> bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

TEST(HostResolver, ReadsDottedDecimalOnlyAndWritesItBack)
{
    EXPECT_EQ(ParseDottedIpv4("192.0.2.10"), InNetworkOrder({192, 0, 2, 10}));
    EXPECT_EQ(ParseDottedIpv4("255.255.255.255"), InNetworkOrder({255, 255, 255, 255}));
    EXPECT_EQ(DottedIpv4(*ParseDottedIpv4("10.0.0.1")), "10.0.0.1");
    for (const std::string& text : {std::string("01.2.3.4"), std::string("1.2.3"), std::string("1.2.3.256"),
                                    std::string("::1"), std::string("::ffff:1.2.3.4"), std::string(" 1.2.3.4"),
                                    std::string("1.2.3.4\0.5", 9), std::string("localhost"), std::string()}) {
        EXPECT_EQ(ParseDottedIpv4(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace bootwell
