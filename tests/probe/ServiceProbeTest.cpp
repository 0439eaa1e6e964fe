#include "probe/ServiceProbe.h"

#include "tests/probe/SocketSteps.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bootwell {
namespace {

using namespace std::string_literals;
using test::Loopback;
using test::ShortProbe;
using test::ShortTimeout;

TEST(ServiceProbe, MailServiceIsOursOnlyWhenTheFirstPieceOfItsGreetingHoldsTheBanner)
{
    const std::string filler(4000, 'x');
    const struct {
        const char* service;
        std::vector<std::string> greeting;
        bool ours;
        const char* what;
    } cases[] = {
        {"smtp", {"220 mail.example.com Bellwick Server ESMTP ready\r\n"}, true, "banner in the line"},
        {"smtp", {"220 Bellwick Server\r\n"}, true, "banner alone"},
        {"smtp", {"220 mail.example.com bellwick server ready\r\n"}, false, "other letter case"},
        {"smtp", {"220 mail.example.com ESMTP Service ready\r\n"}, false, "another mail server"},
        {"smtp", {"421 Bellwick Server service not available\r\n"}, true, "unavailable status"},
        {"SMTP", {"220 Bellwick Server\r\n"}, true, "service name in capitals"},
        {"pop3", {"+OK Bellwick Server POP3 ready\r\n"}, true, "pop3"},
        {"Pop3", {"+OK POP3 server ready\r\n"}, false, "another pop3 server"},
        {"smtp", {"220 mail.example.com ", "Bellwick Server ready\r\n"}, false, "banner in the second piece"},
        {"smtp", {"220 \0Bellwick Server ready\r\n"s}, false, "zero byte before the banner"},
        {"smtp", {"220 " + filler + " Bellwick Server\r\n"}, true, "long greeting, banner in reach"},
        {"smtp", {"220 " + filler + filler + " Bellwick Server\r\n"}, false, "banner beyond 4096 bytes"},
        {"smtp", {"220 " + std::string(4085, 'x') + "Bellwick Server\r\n"}, false, "banner across 4096 bytes"},
    };
    for (const auto& c : cases) {
        LoopbackServer server(LoopbackHandlers::Greeting(c.greeting));
        ASSERT_TRUE(server.Listening()) << server.Error();
        EXPECT_EQ(ShortProbe().Probe(c.service, Loopback, server.Port(), false).Answered, c.ours) << c.what;
        // The goodbye is said whether the banner was found or not.
        ASSERT_TRUE(server.WaitForRecords(1)) << c.what;
        EXPECT_EQ(server.Records()[0].Received, "QUIT\r\n") << c.what;
    }
}

// Why a service did not answer, against listeners made here. (A reset,
// which Wine takes for an orderly close, is Linux's to show.)
TEST(ServiceProbe, SaysWhyAServiceDidNotAnswer)
{
    const auto foreign = LoopbackHandlers::Greeting({"220 mx.example.com ESMTP Postfix (Debian/GNU)\r\n250 more\r\n"});
    const auto plainGreeting = LoopbackHandlers::Greeting({"220 Bellwick Server ready\r\n"});
    const struct {
        const char* what;
        const char* service;
        bool ssl;
        LoopbackServer::Handler handler;
        ProbeFailure failure;
        std::string detail;  // "*": any text, as the system or the TLS library words it
    } cases[] = {
        {"silent mail service", "smtp", false, LoopbackHandlers::Silent(), ProbeFailure::GreetingTimedOut, ""},
        {"another mail server", "smtp", false, foreign, ProbeFailure::ForeignGreeting,
         "220 mx.example.com ESMTP Postfix (Debian/GNU)"},
        {"closes without a greeting", "pop3", false, LoopbackHandlers::CloseAtOnce(), ProbeFailure::ForeignGreeting,
         ""},
        {"plain listener on the admin port", "admin", true, plainGreeting, ProbeFailure::HandshakeFailed, "*"},
        {"silent admin port", "admin", true, LoopbackHandlers::Silent(), ProbeFailure::HandshakeTimedOut, ""},
        // One receive is the greeting: a trickle does not hold the probe.
        {"trickles its greeting", "smtp", false,
         LoopbackHandlers::Trickle("220 Bellwick Server ready", std::chrono::milliseconds(20)),
         ProbeFailure::ForeignGreeting, "*"},
    };
    for (const auto& c : cases) {
        LoopbackServer server(c.handler);
        ASSERT_TRUE(server.Listening()) << server.Error();

        const ProbeResult result = ShortProbe().Probe(c.service, Loopback, server.Port(), c.ssl);

        EXPECT_FALSE(result.Answered) << c.what;
        EXPECT_EQ(result.Failure, c.failure) << c.what;
        if (c.detail == "*") {
            EXPECT_NE(result.Detail, "") << c.what;
        } else {
            EXPECT_EQ(result.Detail, c.detail) << c.what;
        }
    }
}

TEST(ServiceProbe, SaysNothingListensWhereAPortWasJustClosed)
{
    const ProbeResult result = ShortProbe().Probe("smtp", Loopback, UnusedLoopbackPort(), false);
    EXPECT_FALSE(result.Answered);
    EXPECT_EQ(result.Failure, ProbeFailure::Refused);
    EXPECT_EQ(result.HeldBy, std::nullopt);
}

TEST(ServiceProbe, SaysWhenTheConnectionGetsNoAnswer)
{
    const UnansweredPort port;
    ASSERT_TRUE(port.Ready()) << "the listener's queue could not be filled";

    const ProbeResult result = ShortProbe().Probe("http", Loopback, port.Port(), false);

    EXPECT_FALSE(result.Answered);
    EXPECT_EQ(result.Failure, ProbeFailure::ConnectTimedOut);
}

TEST(ServiceProbe, AdminServiceAnswersOnlyWithACompletedTlsHandshake)
{
    LoopbackServer tls(LoopbackHandlers::Silent(), ServerOptions::UsingTls());
    EXPECT_TRUE(ShortProbe().Probe("admin", Loopback, tls.Port(), true).Answered);
    ASSERT_TRUE(tls.WaitForRecords(1));
    EXPECT_TRUE(tls.Records()[0].Tls);
    // Nothing is said after the handshake.
    EXPECT_EQ(tls.Records()[0].Received, "");

    LoopbackServer plain(LoopbackHandlers::Greeting({"220 Bellwick Server ready\r\n"}));
    EXPECT_FALSE(ShortProbe().Probe("admin", Loopback, plain.Port(), true).Answered);
    LoopbackServer silent(LoopbackHandlers::Silent());
    EXPECT_FALSE(ShortProbe().Probe("admin", Loopback, silent.Port(), true).Answered);
}

TEST(ServiceProbe, AdminServiceThatSpeaksOnlyLegacyTlsAnswers)
{
    ServerOptions options = ServerOptions::UsingTls();
    options.LegacyTlsOnly = true;
    LoopbackServer legacy(LoopbackHandlers::Silent(), options);
    ASSERT_TRUE(legacy.Listening()) << legacy.Error();

    EXPECT_TRUE(ShortProbe().Probe("admin", Loopback, legacy.Port(), true).Answered);
    ASSERT_TRUE(legacy.WaitForRecords(1));
    EXPECT_TRUE(legacy.Records()[0].Tls);
}

// The certificate is read during the probe's handshake, never judged: one
// that has ended is still a service that answers. Made to end a few days
// from now and a few days ago, so that no date can pass.
TEST(ServiceProbe, AdminServiceTellsWhenItsCertificateStopsBeingValid)
{
    constexpr std::chrono::seconds Day{24 * 60 * 60};
    for (const std::chrono::seconds endsIn : {3 * Day, -2 * Day}) {
        ServerOptions options = ServerOptions::UsingTls();
        options.CertificateExpiresIn = endsIn;
        const std::int64_t before = std::time(nullptr);
        LoopbackServer server(LoopbackHandlers::Silent(), options);
        const std::int64_t after = std::time(nullptr);
        ASSERT_TRUE(server.Listening()) << server.Error();

        const ProbeResult result = ShortProbe().Probe("admin", Loopback, server.Port(), true);

        EXPECT_TRUE(result.Answered);
        ASSERT_TRUE(result.CertificateExpires) << endsIn.count();
        EXPECT_GE(*result.CertificateExpires, before + endsIn.count());
        EXPECT_LE(*result.CertificateExpires, after + endsIn.count());
    }
    LoopbackServer plain(LoopbackHandlers::Greeting({"220 Bellwick Server ready\r\n"}));
    EXPECT_EQ(ShortProbe().Probe("smtp", Loopback, plain.Port(), false).CertificateExpires, std::nullopt);
}

TEST(ServiceProbe, WebServiceAnswersWhenTheConnectSucceeds)
{
    LoopbackServer server(LoopbackHandlers::Silent());
    EXPECT_TRUE(ShortProbe().Probe("http", Loopback, server.Port(), false).Answered);
    ASSERT_TRUE(server.WaitForRecords(1));
    EXPECT_EQ(server.Records()[0].Received, "");

    EXPECT_FALSE(ShortProbe().Probe("http", Loopback, UnusedLoopbackPort(), false).Answered);
}

// A port beyond 65535 would reach another port through its low bits: it
// is not tried at all.
TEST(ServiceProbe, PortOutsideOneTo65535IsNotTried)
{
    LoopbackServer server(LoopbackHandlers::Silent());
    const int port = server.Port();
    for (const int wrapped : {port + 65536, port - 65536, port + 3 * 65536, 0, -1}) {
        const ProbeResult result = ShortProbe().Probe("http", Loopback, wrapped, false);
        EXPECT_FALSE(result.Answered) << wrapped;
        EXPECT_EQ(result.Failure, ProbeFailure::InvalidPort) << wrapped;
        EXPECT_FALSE(result.HeldBy) << wrapped;
    }
    server.Stop();
    EXPECT_TRUE(server.Records().empty());
}

TEST(ServiceProbe, HostNamesGoThroughTheResolver)
{
    LoopbackServer server(LoopbackHandlers::Silent());
    std::vector<std::string> asked;
    const auto resolver = [&asked](std::string_view host) -> std::optional<uint32_t> {
        asked.emplace_back(host);
        if (host == "mail.example.test") {
            return htonl(INADDR_LOOPBACK);
        }
        return std::nullopt;
    };
    const ServiceProbe probe(ShortTimeout, resolver);

    EXPECT_TRUE(probe.Probe("http", "mail.example.test", server.Port(), false).Answered);
    const ProbeResult unresolved = probe.Probe("http", "nowhere.example.test", server.Port(), false);
    EXPECT_FALSE(unresolved.Answered);
    EXPECT_EQ(unresolved.Failure, ProbeFailure::Unresolved);
    // Nothing was probed, so nobody is blamed.
    EXPECT_EQ(unresolved.HeldBy, std::nullopt);
    EXPECT_TRUE(probe.Probe("http", Loopback, server.Port(), false).Answered);
    EXPECT_EQ(asked, (std::vector<std::string>{"mail.example.test", "nowhere.example.test"}));
    ASSERT_TRUE(server.WaitForRecords(2));
    EXPECT_EQ(server.Records().size(), 2u);
}

}  // namespace
}  // namespace bootwell
