// Addresses as answers and interfaces give them: read and written the same
// way on both platforms, and sorted into loopback, link-local, private and
// public as the verdicts need.
#include "net/IpAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

// Each text is parsed and written back, and reading the written text again must give an equal
// address.
TEST(IpAddress, ReadsAndWritesBothFamiliesAsRfc5952Spells)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"192.0.2.2", "192.0.2.2"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"2001:db8::53", "2001:db8::53"},
        {"2001:DB8:0:0:0:0:0:53", "2001:db8::53"},
        {"::", "::"},
        {"::1", "::1"},
        {"2001:db8:0:1:0:0:0:1", "2001:db8:0:1::1"},       // the longer run of zeros
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},     // the first of two equal runs
        {"2001:db8:1:1:1:1:1:0", "2001:db8:1:1:1:1:1:0"},  // one zero group stays
        {"0001:0db8::", "1:db8::"},
        {"::ffff:192.0.2.2", "::ffff:192.0.2.2"},
        {"64:ff9b::192.0.2.33", "64:ff9b::c000:221"},
        {"fe80::fc:ff:fe00:1", "fe80::fc:ff:fe00:1"},
    };
    for (const auto& c : cases) {
        const auto address = IpAddress::Parse(c.text);
        ASSERT_TRUE(address) << c.text;
        EXPECT_EQ(address->Text(), c.written) << c.text;
        EXPECT_EQ(IpAddress::Parse(address->Text()), address) << c.text;
    }
}

TEST(IpAddress, RefusesWhatIsNoAddress)
{
    // Refused here: IPv4 with three or five parts, an octet over 255, a leading zero, a sign or
    // hex, and any blank. Also refused: a 5-digit group, nine groups, two "::", a colon at either
    // end, brackets, a zone suffix, an IPv4 tail that is incomplete or not last, and "::" beside
    // eight groups, which leaves it no zeros to stand for.
    for (const char* text : {"",
                             "192.0.2",
                             "192.0.2.2.",
                             "192.0.2.256",
                             "192.0.2.02",
                             "192.0.2.-1",
                             "192.0.2.2 ",
                             " 192.0.2.2",
                             "1.2.3.4.5",
                             "0x1.2.3.4",
                             "mail.example.com",
                             ":",
                             ":::",
                             "1::2::3",
                             "2001:db8::53:",
                             ":2001:db8::53",
                             "2001:db8:0:0:0:0:0:0:53",
                             "12345::",
                             "2001:db8::g",
                             "[2001:db8::53]",
                             "fe80::1%eth0",
                             "1.2.3.4::",
                             "::1.2.3",
                             "1:2:3:4:5:6:7::8",
                             "2001:db8::1.2.3.4:5"}) {
        EXPECT_FALSE(IpAddress::Parse(text)) << text;
    }
}

TEST(IpAddress, SortsAddressesByWhoCanReachThem)
{
    // The four predicates are exclusive. Each case expects exactly one of them true, or none for
    // Other: unspecified, multicast and broadcast.
    enum Kind { Public, Private, Loopback, LinkLocal, Other };
    const struct {
        const char* address;
        Kind kind;
    } cases[] = {
        {"192.0.2.2", Public},    {"203.0.113.9", Public},     {"8.8.8.8", Public},
        {"2001:db8::2", Public},  {"2a00:1450::1", Public},    {"10.1.2.3", Private},
        {"172.16.0.1", Private},  {"172.31.255.255", Private}, {"172.32.0.1", Public},
        {"192.168.1.1", Private}, {"100.64.0.1", Private},     {"100.128.0.1", Public},
        {"fd00::2", Private},     {"fc00::1", Private},        {"127.0.0.1", Loopback},
        {"127.8.9.10", Loopback}, {"::1", Loopback},           {"169.254.1.1", LinkLocal},
        {"fe80::1", LinkLocal},   {"0.0.0.0", Other},          {"::", Other},
        {"224.0.0.1", Other},     {"255.255.255.255", Other},  {"ff02::1", Other},
    };
    for (const auto& c : cases) {
        const IpAddress address = *IpAddress::Parse(c.address);
        EXPECT_EQ(address.IsPublic(), c.kind == Public) << c.address;
        EXPECT_EQ(address.IsPrivate(), c.kind == Private) << c.address;
        EXPECT_EQ(address.IsLoopback(), c.kind == Loopback) << c.address;
        EXPECT_EQ(address.IsLinkLocal(), c.kind == LinkLocal) << c.address;
    }
}

TEST(IpAddress, TellsNetworksApartBitByBitAndNeverAcrossFamilies)
{
    const IpAddress v4 = *IpAddress::Parse("192.0.2.130");
    EXPECT_TRUE(v4.InNetwork(*IpAddress::Parse("192.0.2.128"), 25));
    EXPECT_FALSE(v4.InNetwork(*IpAddress::Parse("192.0.2.0"), 25));
    // A prefix of 0 matches any address of the same family but none of the other. A prefix longer
    // than the family's width, such as 33 for IPv4, matches nothing.
    EXPECT_TRUE(v4.InNetwork(*IpAddress::Parse("0.0.0.0"), 0));
    EXPECT_TRUE(v4.InNetwork(v4, 32));
    EXPECT_FALSE(v4.InNetwork(*IpAddress::Parse("192.0.2.131"), 32));
    EXPECT_FALSE(v4.InNetwork(*IpAddress::Parse("::"), 0));
    EXPECT_FALSE(v4.InNetwork(v4, 33));

    const IpAddress v6 = *IpAddress::Parse("2001:db8::2");
    EXPECT_TRUE(v6.InNetwork(*IpAddress::Parse("2001:db8::"), 32));
    EXPECT_FALSE(v6.InNetwork(*IpAddress::Parse("2001:db9::"), 32));
    // ::2 and ::3 differ only in the last two bits, which a /126 leaves out.
    EXPECT_TRUE(v6.InNetwork(*IpAddress::Parse("2001:db8::3"), 126));

    // A network that lies wholly in private space holds no public address.
    EXPECT_FALSE(IpAddress::Parse("10.0.0.0")->NetworkHoldsPublic(8));
    EXPECT_FALSE(IpAddress::Parse("192.168.4.0")->NetworkHoldsPublic(24));
    EXPECT_TRUE(IpAddress::Parse("10.0.0.0")->NetworkHoldsPublic(7));
    EXPECT_TRUE(IpAddress::Parse("0.0.0.0")->NetworkHoldsPublic(0));
}

TEST(IpAddress, ReverseNamesAreTheBytesOrNibblesBackwards)
{
    // IPv4 reverses the four bytes. IPv6 writes all 32 hex digits of the full address, zeros
    // included, last digit first.
    EXPECT_EQ(IpAddress::Parse("192.0.2.2")->ReverseName(), "2.2.0.192.in-addr.arpa");
    EXPECT_EQ(IpAddress::Parse("2001:db8::53")->ReverseName(),
              "3.5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa");
}

}  // namespace
}  // namespace bootwell
