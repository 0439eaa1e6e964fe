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
using test::PatientProbe;
using test::ShortProbe;
using test::ShortTimeout;

// A mail service's greeting is read whole, however TCP cuts it into
// pieces, and judged by the banner anywhere in it. The time-out only
// bounds a probe that went wrong: none of these waits for it.
TEST(ServiceProbe, MailServiceIsOursWhenItsWholeGreetingHoldsTheBanner)
{
    using namespace std::chrono_literals;
    const std::string filler(4000, 'x');
    const auto sent = [](std::vector<std::string> pieces) { return LoopbackHandlers::Pieces(std::move(pieces), 30ms); };
    std::string longSmtpGreeting;
    for (int line = 0; line < 100; ++line) {
        longSmtpGreeting += "220-mail.example.com\r\n";
    }
    longSmtpGreeting += "220 Bellwick Server\r\n";
    const struct {
        Service service;
        LoopbackServer::Handler handler;
        bool ours;
        const char* what;
        bool quitRead = true;
    } cases[] = {
        {Service::Smtp, sent({"220 mail.example.com Bellwick Server ESMTP ready\r\n"}), true, "banner in the line"},
        {Service::Smtp, sent({"220 Bellwick Server\r\n"}), true, "banner alone"},
        {Service::Smtp, sent({"220 mail.example.com bellwick server ready\r\n"}), false, "other letter case"},
        {Service::Smtp, sent({"220 mail.example.com ESMTP Service ready\r\n"}), false, "another mail server"},
        {Service::Smtp, sent({"421 Bellwick Server service not available\r\n"}), true, "unavailable status"},
        {Service::Pop3, sent({"+OK Bellwick Server POP3 ready\r\n"}), true, "pop3"},
        {Service::Pop3, sent({"+OK POP3 server ready\r\n"}), false, "another pop3 server"},
        {Service::Smtp, sent({"220 mail ESMTP Bell", "wick Server ready\r\n"}), true, "smtp greeting in two pieces"},
        {Service::Pop3, sent({"+OK Bell", "wick Server ready\r\n"}), true, "pop3 greeting in two pieces"},
        {Service::Smtp, LoopbackHandlers::Trickle("220 Bellwick Server\r\n", 2ms), true,
         "smtp greeting a byte at a time"},
        {Service::Pop3, LoopbackHandlers::Trickle("+OK Bellwick Server\r\n", 2ms), true,
         "pop3 greeting a byte at a time"},
        {Service::Smtp, sent({"220-mail.example.com ESMTP\r\n220-", "Bellwick Server\r\n", "220 ready\r\n"}), true,
         "multi-line greeting, banner in a middle line"},
        {Service::Smtp, sent({"220-mail.example.com ESMTP\r\n", "220 Bellwick Server\r\n"}), true,
         "multi-line greeting, banner in its last line"},
        {Service::Smtp, sent({longSmtpGreeting}), false, "banner after the first 100 lines"},
        {Service::Smtp, sent({"220 \0Bellwick Server ready\r\n"s}), false, "zero byte before the banner"},
        {Service::Smtp, sent({"220 " + filler + " Bellwick Server\r\n"}), true, "long greeting, banner in reach"},
        {Service::Smtp, sent({"220 " + filler + filler + " Bellwick Server\r\n"}), false, "banner beyond 4096 bytes"},
        {Service::Pop3, sent({"+OK " + filler + filler + " Bellwick Server\r\n"}), false,
         "pop3 banner beyond 4096 bytes"},
        {Service::Smtp, sent({"220 " + std::string(4085, 'x') + "Bellwick Server\r\n"}), false,
         "banner across 4096 bytes"},
        {Service::Smtp, [](LoopbackConnection& connection) { connection.Send("220 Bellwick Ser"); }, false,
         "closed early, banner cut short", false},
        {Service::Pop3, [](LoopbackConnection& connection) { connection.Send("+OK Bellwick Server"); }, true,
         "closed early, banner there", false},
    };
    for (const auto& c : cases) {
        LoopbackServer server(c.handler);
        ASSERT_TRUE(server.Listening()) << server.Error();
        const ProbeResult result = PatientProbe().Probe(c.service, Loopback, server.Port());
        EXPECT_EQ(result.Answered, c.ours) << c.what << ": " << result.Detail;
        if (!c.ours) {
            EXPECT_EQ(result.Failure, ProbeFailure::ForeignGreeting) << c.what;
        }
        // The goodbye is said whether the banner was found or not.
        ASSERT_TRUE(server.WaitForRecords(1)) << c.what;
        if (c.quitRead) {
            EXPECT_EQ(server.Records()[0].Received, "QUIT\r\n") << c.what;
        }
    }
}

// What another program says is quoted by its first line, as far as it came.
TEST(ServiceProbe, AnotherProgramIsNamedByTheFirstLineOfItsWholeGreeting)
{
    using namespace std::chrono_literals;
    LoopbackServer server(
        LoopbackHandlers::Pieces({"220-mx.example.com ES", "MTP Postfix\r\n220-more\r\n", "220 end\r\n"}, 30ms));
    const ProbeResult result = PatientProbe().Probe(Service::Smtp, Loopback, server.Port());
    EXPECT_EQ(result.Failure, ProbeFailure::ForeignGreeting);
    EXPECT_EQ(result.Detail, "220-mx.example.com ESMTP Postfix");
}

// Why a service did not answer, against listeners made here. (A reset,
// which Wine takes for an orderly close, is Linux's to show.)
TEST(ServiceProbe, SaysWhyAServiceDidNotAnswer)
{
    const auto foreign = LoopbackHandlers::Greeting({"220 mx.example.com ESMTP Postfix (Debian/GNU)\r\n250 more\r\n"});
    const auto plainGreeting = LoopbackHandlers::Greeting({"220 Bellwick Server ready\r\n"});
    const struct {
        const char* what;
        Service service;
        LoopbackServer::Handler handler;
        ProbeFailure failure;
        std::string detail;  // "*": any text, as the system or the TLS library words it
    } cases[] = {
        {"silent mail service", Service::Smtp, LoopbackHandlers::Silent(), ProbeFailure::GreetingTimedOut, ""},
        {"another mail server", Service::Smtp, foreign, ProbeFailure::ForeignGreeting,
         "220 mx.example.com ESMTP Postfix (Debian/GNU)"},
        {"closes without a greeting", Service::Pop3, LoopbackHandlers::CloseAtOnce(), ProbeFailure::ForeignGreeting,
         ""},
        {"plain listener on the admin port", Service::Admin, plainGreeting, ProbeFailure::HandshakeFailed, "*"},
        {"silent admin port", Service::Admin, LoopbackHandlers::Silent(), ProbeFailure::HandshakeTimedOut, ""},
        // A greeting whose line never ends holds the probe no longer than its time-out.
        {"trickles a greeting without end", Service::Smtp,
         LoopbackHandlers::Trickle("220 Bellwick Server " + std::string(1000, '.'), std::chrono::milliseconds(20)),
         ProbeFailure::GreetingTimedOut, ""},
    };
    for (const auto& c : cases) {
        LoopbackServer server(c.handler);
        ASSERT_TRUE(server.Listening()) << server.Error();

        const ProbeResult result = ShortProbe().Probe(c.service, Loopback, server.Port());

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
    const ProbeResult result = ShortProbe().Probe(Service::Smtp, Loopback, UnusedLoopbackPort());
    EXPECT_FALSE(result.Answered);
    EXPECT_EQ(result.Failure, ProbeFailure::Refused);
    EXPECT_EQ(result.HeldBy, std::nullopt);
}

TEST(ServiceProbe, SaysWhenTheConnectionGetsNoAnswer)
{
    const UnansweredPort port;
    ASSERT_TRUE(port.Ready()) << "the listener's queue could not be filled";

    const ProbeResult result = ShortProbe().Probe(Service::Http, Loopback, port.Port());

    EXPECT_FALSE(result.Answered);
    EXPECT_EQ(result.Failure, ProbeFailure::ConnectTimedOut);
}

TEST(ServiceProbe, AdminServiceAnswersOnlyWithACompletedTlsHandshake)
{
    LoopbackServer tls(LoopbackHandlers::Silent(), ServerOptions::UsingTls());
    EXPECT_TRUE(ShortProbe().Probe(Service::Admin, Loopback, tls.Port()).Answered);
    ASSERT_TRUE(tls.WaitForRecords(1));
    EXPECT_TRUE(tls.Records()[0].Tls);
    // Nothing is said after the handshake.
    EXPECT_EQ(tls.Records()[0].Received, "");

    LoopbackServer plain(LoopbackHandlers::Greeting({"220 Bellwick Server ready\r\n"}));
    EXPECT_FALSE(ShortProbe().Probe(Service::Admin, Loopback, plain.Port()).Answered);
    LoopbackServer silent(LoopbackHandlers::Silent());
    EXPECT_FALSE(ShortProbe().Probe(Service::Admin, Loopback, silent.Port()).Answered);
}

TEST(ServiceProbe, AdminServiceThatSpeaksOnlyLegacyTlsAnswers)
{
    ServerOptions options = ServerOptions::UsingTls();
    options.LegacyTlsOnly = true;
    LoopbackServer legacy(LoopbackHandlers::Silent(), options);
    ASSERT_TRUE(legacy.Listening()) << legacy.Error();

    EXPECT_TRUE(ShortProbe().Probe(Service::Admin, Loopback, legacy.Port()).Answered);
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

        const ProbeResult result = ShortProbe().Probe(Service::Admin, Loopback, server.Port());

        EXPECT_TRUE(result.Answered);
        ASSERT_TRUE(result.Certificate) << endsIn.count();
        EXPECT_GE(result.Certificate->ValidUntil, before + endsIn.count());
        EXPECT_LE(result.Certificate->ValidUntil, after + endsIn.count());
    }
    LoopbackServer plain(LoopbackHandlers::Greeting({"220 Bellwick Server ready\r\n"}));
    EXPECT_EQ(ShortProbe().Probe(Service::Smtp, Loopback, plain.Port()).Certificate, std::nullopt);
}

// Its start, for one not valid yet, and the names it is for: those of its
// alternative names, else its common name.
TEST(ServiceProbe, AdminServiceTellsWhenItsCertificateBeginsAndWhomItIsFor)
{
    constexpr std::chrono::seconds Day{24 * 60 * 60};
    ServerOptions options = ServerOptions::UsingTls();
    options.CertificateStartsIn = 2 * Day;
    options.CertificateNames = {"mail.example.com", "*.example.net"};
    const std::int64_t before = std::time(nullptr);
    LoopbackServer server(LoopbackHandlers::Silent(), options);
    const std::int64_t after = std::time(nullptr);
    ASSERT_TRUE(server.Listening()) << server.Error();

    const ProbeResult result = ShortProbe().Probe(Service::Admin, Loopback, server.Port());

    ASSERT_TRUE(result.Certificate);
    EXPECT_GE(result.Certificate->ValidFrom, before + 2 * Day.count());
    EXPECT_LE(result.Certificate->ValidFrom, after + 2 * Day.count());
    EXPECT_EQ(result.Certificate->Names, (std::vector<std::string>{"mail.example.com", "*.example.net"}));

    LoopbackServer common(LoopbackHandlers::Silent(), ServerOptions::UsingTls());
    const ProbeResult plain = ShortProbe().Probe(Service::Admin, Loopback, common.Port());
    ASSERT_TRUE(plain.Certificate);
    EXPECT_EQ(plain.Certificate->Names, std::vector<std::string>{"localhost"});
    EXPECT_LE(plain.Certificate->ValidFrom, before);
}

TEST(ServiceProbe, WebServiceAnswersWhenTheConnectSucceeds)
{
    LoopbackServer server(LoopbackHandlers::Silent());
    EXPECT_TRUE(ShortProbe().Probe(Service::Http, Loopback, server.Port()).Answered);
    ASSERT_TRUE(server.WaitForRecords(1));
    EXPECT_EQ(server.Records()[0].Received, "");

    EXPECT_FALSE(ShortProbe().Probe(Service::Http, Loopback, UnusedLoopbackPort()).Answered);
}

// Monitoring asks web mail for an HTTP answer: any status line to a HEAD
// request for the start page, on the address and port probed.
TEST(ServiceProbe, WebServiceAskedForHttpAnswersOnlyWithAStatusLine)
{
    using namespace std::chrono_literals;
    const struct {
        const char* what;
        LoopbackServer::Handler handler;
        ProbeFailure failure;
        std::string detail;
    } cases[] = {
        {"a page", LoopbackHandlers::HttpPage("<html></html>"), ProbeFailure::None, ""},
        {"not found, in pieces", LoopbackHandlers::Pieces({"HTTP/1.0 40", "4 Not Found\r\n\r\n"}, 30ms),
         ProbeFailure::None, ""},
        {"a status without its phrase", LoopbackHandlers::Pieces({"HTTP/1.1 503\r\n"}, 0ms), ProbeFailure::None, ""},
        {"silent", LoopbackHandlers::Silent(), ProbeFailure::NoHttpAnswer, ""},
        {"closes at once", LoopbackHandlers::CloseAtOnce(), ProbeFailure::NoHttpAnswer, ""},
        {"a mail greeting", LoopbackHandlers::Pieces({"220 Bellwick Server\r\n"}, 0ms), ProbeFailure::NotHttp,
         "220 Bellwick Server"},
        {"almost HTTP", LoopbackHandlers::Pieces({"HTTP/1.1 2000 OK\r\n"}, 0ms), ProbeFailure::NotHttp,
         "HTTP/1.1 2000 OK"},
    };
    for (const auto& c : cases) {
        LoopbackServer server(c.handler);
        ASSERT_TRUE(server.Listening()) << server.Error();

        const ProbeResult result =
            ShortProbe().AskingWeb(ServiceProbe::WebAnswer::HttpStatus).Probe(Service::Http, Loopback, server.Port());

        EXPECT_EQ(result.Answered, c.failure == ProbeFailure::None) << c.what;
        EXPECT_EQ(result.Failure, c.failure) << c.what;
        EXPECT_EQ(result.Detail, c.detail) << c.what;
        ASSERT_TRUE(server.WaitForRecords(1)) << c.what;
        if (c.failure != ProbeFailure::NoHttpAnswer || std::string(c.what) == "silent") {
            EXPECT_EQ(server.Records()[0].Received, "HEAD / HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                        std::to_string(server.Port()) + "\r\nConnection: close\r\n\r\n")
                << c.what;
        }
    }

    // The host as the installation names it, resolved or not.
    LoopbackServer named(LoopbackHandlers::HttpPage(""));
    const auto resolver = [](std::string_view) -> std::optional<uint32_t> { return htonl(INADDR_LOOPBACK); };
    EXPECT_TRUE(ServiceProbe(ShortTimeout, resolver)
                    .AskingWeb(ServiceProbe::WebAnswer::HttpStatus)
                    .Probe(Service::Http, "mail.example.test", named.Port())
                    .Answered);
    // One that would break the request line is sent as the address it resolved to.
    EXPECT_TRUE(ServiceProbe(ShortTimeout, resolver)
                    .AskingWeb(ServiceProbe::WebAnswer::HttpStatus)
                    .Probe(Service::Http, "mail\r\nX-Evil: 1", named.Port())
                    .Answered);
    ASSERT_TRUE(named.WaitForRecords(2));
    const std::string port = std::to_string(named.Port());
    EXPECT_NE(named.Records()[0].Received.find("\r\nHost: mail.example.test:" + port + "\r\n"), std::string::npos);
    EXPECT_NE(named.Records()[1].Received.find("\r\nHost: 127.0.0.1:" + port + "\r\n"), std::string::npos);
    EXPECT_EQ(named.Records()[1].Received.find("Evil"), std::string::npos);
}

// A port beyond 65535 would reach another port through its low bits: it
// is not tried at all.
TEST(ServiceProbe, PortOutsideOneTo65535IsNotTried)
{
    LoopbackServer server(LoopbackHandlers::Silent());
    const int port = server.Port();
    for (const int wrapped : {port + 65536, port - 65536, port + 3 * 65536, 0, -1}) {
        const ProbeResult result = ShortProbe().Probe(Service::Http, Loopback, wrapped);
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

    EXPECT_TRUE(probe.Probe(Service::Http, "mail.example.test", server.Port()).Answered);
    const ProbeResult unresolved = probe.Probe(Service::Http, "nowhere.example.test", server.Port());
    EXPECT_FALSE(unresolved.Answered);
    EXPECT_EQ(unresolved.Failure, ProbeFailure::Unresolved);
    // Nothing was probed, so nobody is blamed.
    EXPECT_EQ(unresolved.HeldBy, std::nullopt);
    EXPECT_TRUE(probe.Probe(Service::Http, Loopback, server.Port()).Answered);
    EXPECT_EQ(asked, (std::vector<std::string>{"mail.example.test", "nowhere.example.test"}));
    ASSERT_TRUE(server.WaitForRecords(2));
    EXPECT_EQ(server.Records().size(), 2u);
}

}  // namespace
}  // namespace bootwell
