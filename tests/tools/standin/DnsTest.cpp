// The stand-in's DNS: the demo domain's mail goes to a loopback address,
// its SPF and DMARC are there, and the log names the --dns-server to use.
#include "probe/dns/DnsCheck.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/TableResolver.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/standin/StandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace bootwell {
namespace {

const std::string Loopback = "127.0.0.1";

TEST(StandInDns, ServesTheDemoDomainWithItsMailOnLoopback)
{
    ScratchFolder install;
    install.WriteFile("system.cfg", test::SystemFile({{"smtp", std::to_string(UnusedLoopbackPort()), Loopback},
                                                      {"pop3", std::to_string(UnusedLoopbackPort()), Loopback},
                                                      {"admin", std::to_string(UnusedLoopbackPort()), Loopback},
                                                      {"http", std::to_string(UnusedLoopbackPort()), Loopback}},
                                                     "1"));
    const std::string logPath = install.PathOf("standin.log");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log{std::fopen(logPath.c_str(), "w"), &std::fclose};
    std::string error;
    const auto standIn = StandIn::Start(install.Dir(), log.get(), error);
    ASSERT_TRUE(standIn) << error;

    std::ifstream logged(logPath);
    const std::string text((std::istreambuf_iterator<char>(logged)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("--dns-server " + standIn->DnsServer() + "\n"), std::string::npos) << text;

    const auto server = DnsServerAddress::Parse(standIn->DnsServer()).Server;
    ASSERT_TRUE(server) << standIn->DnsServer();
    EXPECT_EQ(server->Address, *IpAddress::Parse(Loopback));
    const DnsFindings findings =
        DnsCheck::Run(StandIn::DemoDomain, test::MachineAt({"192.0.2.2"}), server, std::chrono::seconds(5));
    ASSERT_TRUE(findings.Answered);
    ASSERT_EQ(findings.Mx.Exchanges.size(), 1U);
    EXPECT_EQ(findings.Mx.Exchanges[0].Name, "mail.example.com");
    EXPECT_EQ(findings.Mx.Exchanges[0].Where, Destination::Loopback);
    EXPECT_EQ(findings.Spf.Records, std::vector<std::string>{"v=spf1 mx -all"});
    EXPECT_EQ(findings.Dmarc.Policy, "quarantine");
}

}  // namespace
}  // namespace bootwell
