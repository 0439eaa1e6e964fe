// The service probe on Linux: the process holding a port that did not
// answer is named, and no descriptor is left open on any path.
#include "probe/ServiceProbe.h"

#include "tests/probe/SocketSteps.h"
#include "tests/probe/linux/OpenDescriptors.h"
#include "tests/probe/linux/ThisProcess.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"

#include <string_view>

#include <gtest/gtest.h>

namespace bootwell {
namespace {

using test::Loopback;
using test::ShortProbe;

TEST(ServiceProbe, SaysASocketErrorWhenTheServiceResets)
{
    LoopbackServer server(LoopbackHandlers::ResetAtOnce());
    ASSERT_TRUE(server.Listening()) << server.Error();

    const ProbeResult result = ShortProbe().Probe(Service::Smtp, Loopback, server.Port());

    EXPECT_FALSE(result.Answered);
    EXPECT_EQ(result.Failure, ProbeFailure::SocketError);
    EXPECT_NE(result.Detail, "");
}

TEST(ServiceProbe, NamesThisProgramAsTheHolderOfAPortThatDidNotAnswer)
{
    LoopbackServer server(LoopbackHandlers::Silent());
    ASSERT_TRUE(server.Listening()) << server.Error();

    const ProbeResult result = ShortProbe().Probe(Service::Smtp, Loopback, server.Port());

    EXPECT_FALSE(result.Answered);
    EXPECT_EQ(result.HeldBy, test::ThisProcessAsHolder());
}

// Every way a probe can end, many times over: the socket and its TLS
// objects are released on each path.
TEST(ServiceProbe, LeavesNoDescriptorOpen)
{
    const uint16_t unused = UnusedLoopbackPort();
    {
        // The TLS library may keep files of its own open once it is in use.
        LoopbackServer warmUp(LoopbackHandlers::Silent(), ServerOptions::UsingTls());
        ShortProbe().Probe(Service::Admin, Loopback, warmUp.Port());
    }
    const auto before = test::OpenDescriptors();
    {
        LoopbackServer ours(LoopbackHandlers::Greeting({"220 Bellwick Server\r\n"}));
        LoopbackServer other(LoopbackHandlers::Greeting({"220 ready\r\n"}));
        LoopbackServer silent(LoopbackHandlers::Silent());
        LoopbackServer closing(LoopbackHandlers::CloseAtOnce());
        LoopbackServer tls(LoopbackHandlers::Silent(), ServerOptions::UsingTls());
        const ServiceProbe immediate(0, [](std::string_view) { return std::nullopt; });
        for (int round = 0; round < 20; ++round) {
            ShortProbe().Probe(Service::Smtp, Loopback, ours.Port());
            ShortProbe().Probe(Service::Pop3, Loopback, other.Port());
            immediate.Probe(Service::Smtp, Loopback, silent.Port());
            ShortProbe().Probe(Service::Smtp, Loopback, closing.Port());
            ShortProbe().Probe(Service::Smtp, Loopback, unused);
            ShortProbe().Probe(Service::Admin, Loopback, tls.Port());
            ShortProbe().Probe(Service::Admin, Loopback, ours.Port());
            ShortProbe().Probe(Service::Http, Loopback, silent.Port());
            immediate.Probe(Service::Http, "unknown.example.test", silent.Port());
        }
    }
    EXPECT_EQ(test::OpenDescriptors(), before);
}

}  // namespace
}  // namespace bootwell
