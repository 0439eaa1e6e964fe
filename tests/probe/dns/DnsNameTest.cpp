// Which host name names this machine in the world.
#include "probe/dns/DnsName.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

// Names with a single label are refused. Labels are matched whole, so "localhostel.example.com"
// and a middle "local" pass, while "local" as the last label fails in any letter case.
TEST(DnsName, AFullHostNameHasTwoLabelsAndIsNoneOfTheStandIns)
{
    for (const char* name : {"srv1.example.com", "SRV1.Example.NET.", "localhostel.example.com", "mx.local.example"}) {
        EXPECT_TRUE(IsFullHostName(name)) << name;
    }
    // One trailing dot is allowed, as in "SRV1.Example.NET.", but two are not. A space inside a
    // label and an empty string are refused.
    for (const char* name : {"srv1", "localhost", "localhost.localdomain", "srv1.localdomain", "srv1.local",
                             "srv1.LOCAL", "", "srv 1.example.com", "srv1.local..", "srv1.example.com.."}) {
        EXPECT_FALSE(IsFullHostName(name)) << name;
    }
}

}  // namespace
}  // namespace bootwell
