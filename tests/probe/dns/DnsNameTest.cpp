// Which names the check asks for, and which host name names this machine
// in the world.
#include "probe/dns/DnsName.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace bootwell {
namespace {

TEST(DnsName, AsksOnlyForNamesMadeOfLabels)
{
    // 253 bytes, the most a name may have: three labels of 63 and one of 61.
    const std::string label(63, 'a');
    const std::string longest = label + "." + label + "." + label + "." + std::string(61, 'b');
    for (const std::string& name :
         std::initializer_list<std::string>{"example.com", "example.com.", "_dmarc.example.com", "a",
                                            "xn--bcher-kva.example", std::string(63, 'a') + ".com", longest}) {
        EXPECT_TRUE(IsDnsName(name)) << name;
    }
    for (const std::string& name : std::initializer_list<std::string>{
             "", ".", "example..com", ".example.com", "example.com..", "exa mple.com", "mail\".example.com",
             "mail\nexample.com", std::string(64, 'a') + ".com", longest + "b"}) {
        EXPECT_FALSE(IsDnsName(name)) << name;
    }
    EXPECT_EQ(FoldedDnsName("Mail.Example.COM."), "mail.example.com");
    // An alias may lead where RFC 2317 delegates part of a reverse zone.
    EXPECT_FALSE(IsDnsName("2.0/25.2.0.192.in-addr.arpa"));
    EXPECT_TRUE(IsAliasTarget("2.0/25.2.0.192.in-addr.arpa"));
    EXPECT_FALSE(IsAliasTarget("2.0\\/25.2.0.192.in-addr.arpa"));
    EXPECT_FALSE(IsAliasTarget("a..b"));
}

TEST(DnsName, AFullHostNameHasTwoLabelsAndIsNoneOfTheStandIns)
{
    for (const char* name : {"srv1.example.com", "SRV1.Example.NET.", "localhostel.example.com", "mx.local.example"}) {
        EXPECT_TRUE(IsFullHostName(name)) << name;
    }
    for (const char* name : {"srv1", "localhost", "localhost.localdomain", "srv1.localdomain", "srv1.local",
                             "srv1.LOCAL", "", "srv 1.example.com"}) {
        EXPECT_FALSE(IsFullHostName(name)) << name;
    }
}

}  // namespace
}  // namespace bootwell
