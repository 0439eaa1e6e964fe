// Where Linux reports a datagram that nothing takes (ICMP port unreachable
// on loopback), a server that is not there is told from a silent one.
#include "probe/dns/DnsCheck.h"
#include "tests/support/TableResolver.h"
#include "tools/loopback/LocalPorts.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

TEST(AresResolverLinux, NothingListeningIsARefusedConnectionNotATimeOut)
{
    const auto server = DnsServerAddress::Parse("127.0.0.1:" + std::to_string(UnusedLoopbackPort(SOCK_DGRAM))).Server;
    ASSERT_TRUE(server);
    const DnsFindings findings =
        DnsCheck::Run("example.com", test::MachineAt({"192.0.2.2"}), server, std::chrono::seconds(5));
    EXPECT_FALSE(findings.Answered);
    EXPECT_EQ(findings.Failure.Reason, NoAnswerReason::ConnectionRefused);
    EXPECT_EQ(findings.Server, server->Text());
}

}  // namespace
}  // namespace bootwell
