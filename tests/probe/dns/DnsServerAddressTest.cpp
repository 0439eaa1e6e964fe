// --dns-server: an address, never a name, with an optional port, and a
// refusal that says what is wrong.
#include "probe/dns/DnsServerAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

TEST(DnsServerAddress, ReadsTheFourForms)
{
    const struct {
        const char* text;
        const char* address;
        uint16_t port;
        const char* written;
    } cases[] = {
        {"192.0.2.53", "192.0.2.53", 53, "192.0.2.53"},
        {"192.0.2.53:5353", "192.0.2.53", 5353, "192.0.2.53:5353"},
        {"[2001:db8::53]", "2001:db8::53", 53, "[2001:db8::53]"},
        {"[2001:db8::53]:5353", "2001:db8::53", 5353, "[2001:db8::53]:5353"},
        {"[::1]:1", "::1", 1, "[::1]:1"},
        {"127.0.0.1:65535", "127.0.0.1", 65535, "127.0.0.1:65535"},
        {"192.0.2.53:53", "192.0.2.53", 53, "192.0.2.53"},
    };
    for (const auto& c : cases) {
        const ParsedDnsServer parsed = DnsServerAddress::Parse(c.text);
        ASSERT_TRUE(parsed.Server) << c.text << ": " << parsed.Error;
        // The expected address comes from IpAddress::Parse, so each expected address string must
        // parse itself.
        EXPECT_EQ(parsed.Server->Address, *IpAddress::Parse(c.address)) << c.text;
        EXPECT_EQ(parsed.Server->Port, c.port) << c.text;
        EXPECT_EQ(parsed.Server->Text(), c.written) << c.text;
        // A successful parse leaves Error empty.
        EXPECT_EQ(parsed.Error, "") << c.text;
    }
}

TEST(DnsServerAddress, SaysWhatIsWrongWithAnyOtherText)
{
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "empty"},
        {"dns.example.com", "not its name"},
        {"dns.example.com:53", "not its name"},
        {"192.0.2", "not an IPv4 address"},
        {"192.0.2.53:", "port is missing"},
        {"192.0.2.53:0", "1 to 65535"},
        {"192.0.2.53:65536", "1 to 65535"},
        {"192.0.2.53:+53", "1 to 65535"},
        {"192.0.2.53:5x", "1 to 65535"},
        {"192.0.2.53:0000053", "1 to 65535"},
        {"2001:db8::53", "in brackets"},
        {"2001:db8::53:5353", "in brackets"},
        {"[2001:db8::53", "']'"},
        {"[192.0.2.53]", "only an IPv6 address goes in brackets"},
        {"[dns.example.com]:53", "not an IPv6 address"},
        {"[2001:db8::53]5353", "after the address"},
        {"[2001:db8::53]:", "port is missing"},
        {"[fe80::1%eth0]", "not an IPv6 address"},
        // Questions go to one server, never to none or to many.
        {"0.0.0.0", "unspecified"},
        {"0.1.2.3:53", "unspecified"},
        {"[::]:5353", "unspecified"},
        {"255.255.255.255", "broadcast"},
        {"[::ffff:255.255.255.255]", "broadcast"},
        {"224.0.0.251:5353", "multicast"},
        {"239.255.255.250", "multicast"},
        {"[ff02::fb]:5353", "multicast"},
        {"[::ffff:224.0.0.1]", "multicast"},
    };
    for (const auto& c : cases) {
        const ParsedDnsServer parsed = DnsServerAddress::Parse(c.text);
        // A refusal carries no server.
        EXPECT_FALSE(parsed.Server) << c.text;
        // Only a substring is checked, so the wording around each phrase may change freely.
        EXPECT_NE(parsed.Error.find(c.says), std::string::npos) << c.text << ": " << parsed.Error;
    }
}

}  // namespace
}  // namespace bootwell
