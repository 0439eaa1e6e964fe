#include "probe/ClientSocket.h"

#include "tests/probe/OpenDescriptors.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/LoopbackHandlers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempInstall.h"
#include "tests/support/TestCertificate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bootwell {
namespace {

using test::LoopbackHandlers;
using test::LoopbackServer;
using test::ServerOptions;
using test::TestCertificate;

using Kind = SocketFailure::Kind;

constexpr int ShortTimeout = 1;
constexpr std::string_view Quit = "QUIT\r\n";

// The text a step threw, or "" when it succeeded.
std::string FailureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const char* text) {
        return text;
    }
    return "";
}

std::string ReceiveText(ClientSocket& socket)
{
    std::vector<char> buffer(4096);
    const std::size_t received = socket.Receive(buffer.data(), buffer.size());
    return std::string(buffer.data(), received);
}

// A client connected to the server in the given mode, ready for the next step.
struct Connected {
    Connected(const LoopbackServer& server, bool tls, int timeout = ShortTimeout)
    {
        socket.Create(SOCK_STREAM, timeout, false);
        if (tls) {
            socket.InitSsl(true, nullptr, nullptr);
        }
        socket.Connect(test::LoopbackAddress(server.Port()));
    }
    ClientSocket socket;
};

class ClientSocketModes : public ::testing::TestWithParam<bool> {
protected:
    bool Tls() const { return GetParam(); }
    ServerOptions Options() const { return Tls() ? ServerOptions::UsingTls(certificate_) : ServerOptions(); }

private:
    TestCertificate certificate_;
};

INSTANTIATE_TEST_SUITE_P(PlainAndTls, ClientSocketModes, ::testing::Bool(),
                         [](const auto& mode) { return mode.param ? "Tls" : "Plain"; });

TEST_P(ClientSocketModes, ExchangesDataWithTheServer)
{
    LoopbackServer server(LoopbackHandlers::Greeting({"220 hello\r\n"}), Options());
    ASSERT_TRUE(server.Listening()) << server.Error();
    {
        Connected client(server, Tls());
        EXPECT_EQ(ReceiveText(client.socket), "220 hello\r\n");
        client.socket.Send(Quit.data(), Quit.size());
        client.socket.Close();
    }
    ASSERT_TRUE(server.WaitForRecords(1));
    EXPECT_EQ(server.Records()[0].received, Quit);
    EXPECT_EQ(server.Records()[0].tls, Tls());
}

TEST_P(ClientSocketModes, ReceiveGivesZeroWhenThePeerHasClosed)
{
    LoopbackServer server(LoopbackHandlers::CloseAtOnce(), Options());
    Connected client(server, Tls());
    std::string received = "unset";
    EXPECT_EQ(FailureOf([&] { received = ReceiveText(client.socket); }), "");
    EXPECT_EQ(received, "");
}

TEST_P(ClientSocketModes, ReceiveTimesOutWhenNothingArrives)
{
    LoopbackServer server(LoopbackHandlers::Silent(), Options());
    Connected client(server, Tls());
    EXPECT_EQ(FailureOf([&] { ReceiveText(client.socket); }), "Receive timeout");
    EXPECT_EQ(client.socket.LastFailure().kind, Kind::ReceiveTimedOut);
}

TEST_P(ClientSocketModes, SendTimesOutWhenThePeerNeverReads)
{
    LoopbackServer server(LoopbackHandlers::NeverRead(), Options());
    Connected client(server, Tls());
    const std::vector<char> chunk(64 * 1024, 'x');
    std::string failure;
    // Bounded so that a send that never blocks fails the test instead of hanging it.
    for (int i = 0; i < 100000 && failure.empty(); ++i) {
        failure = FailureOf([&] { client.socket.Send(chunk.data(), chunk.size()); });
    }
    EXPECT_EQ(failure, "Send timeout");
    EXPECT_EQ(client.socket.LastFailure().kind, Kind::SendTimedOut);
}

// A send to a peer that has gone would raise SIGPIPE, whose default action
// ends the test program; the client must fail with "Send" instead and leave
// the thread's signal set-up as it found it.
TEST_P(ClientSocketModes, ResetPeerFailsReceiveAndSendWithoutSignal)
{
    // The reset waits for the client's first words, so that it cannot beat
    // the connect.
    LoopbackServer server(
        [](test::LoopbackConnection& connection) {
            connection.Receive();
            connection.Reset();
        },
        Options());
    Connected client(server, Tls());
    client.socket.Send(Quit.data(), Quit.size());
    ASSERT_TRUE(server.WaitForRecords(1));

    // Why, in the system's words (through the TLS library's, with TLS on).
    const Kind failed = Tls() ? Kind::TlsFailed : Kind::SystemError;
    EXPECT_EQ(FailureOf([&] { ReceiveText(client.socket); }), "Receive");
    EXPECT_EQ(client.socket.LastFailure().kind, failed);
    EXPECT_NE(client.socket.LastFailure().detail, "");
    EXPECT_EQ(FailureOf([&] { client.socket.Send(Quit.data(), Quit.size()); }), "Send");
    EXPECT_EQ(client.socket.LastFailure().kind, failed);
    EXPECT_NE(client.socket.LastFailure().detail, "");

    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGPIPE));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(ClientSocket, CreateFailsForAnUnknownSocketType)
{
    constexpr int NoSuchType = 12345;
    ClientSocket socket;
    EXPECT_EQ(FailureOf([&] { socket.Create(NoSuchType, ShortTimeout, false); }), "Create");
}

TEST(ClientSocket, ConnectFailsWhereNothingListens)
{
    ClientSocket socket;
    socket.Create(SOCK_STREAM, ShortTimeout, false);
    EXPECT_EQ(FailureOf([&] { socket.Connect(test::LoopbackAddress(test::UnusedLoopbackPort())); }), "Connect");
    EXPECT_EQ(socket.LastFailure().kind, Kind::Refused);
}

TEST(ClientSocket, ConnectTimesOutWhenNoAnswerComes)
{
    const test::UnansweredPort port;
    ASSERT_TRUE(port.Ready()) << "the listener's queue could not be filled";
    ClientSocket socket;
    socket.Create(SOCK_STREAM, ShortTimeout, false);
    EXPECT_EQ(FailureOf([&] { socket.Connect(test::LoopbackAddress(port.Port())); }), "Connect");
    EXPECT_EQ(socket.LastFailure().kind, Kind::ConnectTimedOut);
}

TEST(ClientSocket, HandshakeFailsAgainstAServerThatDoesNotSpeakTls)
{
    const struct {
        const char* server;
        LoopbackServer::Handler handler;
        Kind why;
    } cases[] = {
        {"plain greeting", LoopbackHandlers::Greeting({"220 Bellwick Server ready\r\n"}), Kind::TlsFailed},
        {"silent", LoopbackHandlers::Silent(), Kind::HandshakeTimedOut},
        {"closes at once", LoopbackHandlers::CloseAtOnce(), Kind::TlsFailed},
    };
    for (const auto& c : cases) {
        LoopbackServer server(c.handler);
        ClientSocket socket;
        socket.Create(SOCK_STREAM, ShortTimeout, false);
        socket.InitSsl(true, nullptr, nullptr);
        EXPECT_EQ(FailureOf([&] { socket.Connect(test::LoopbackAddress(server.Port())); }), "SSL_connect") << c.server;
        EXPECT_EQ(socket.LastFailure().kind, c.why) << c.server;
        // The TLS library's reason comes along.
        EXPECT_EQ(socket.LastFailure().detail.empty(), c.why != Kind::TlsFailed) << c.server;
    }
}

TEST(ClientSocket, SslModeWithoutAContextFailsAtSslNew)
{
    LoopbackServer server(LoopbackHandlers::Silent());
    ClientSocket socket;
    socket.Create(SOCK_STREAM, ShortTimeout, true);
    EXPECT_EQ(FailureOf([&] { socket.Connect(test::LoopbackAddress(server.Port())); }), "SSL_new");
}

TEST(ClientSocket, InitSslNamesTheFileThatCannotBeUsed)
{
    const TestCertificate ec(TestCertificate::KeyType::Ec);
    const TestCertificate rsa(TestCertificate::KeyType::Rsa);
    const test::TempInstall dir;
    dir.WriteFile("cert.pem", ec.CertificatePem());
    dir.WriteFile("key.pem", ec.PrivateKeyPem());
    dir.WriteFile("rsa-key.pem", rsa.PrivateKeyPem());
    dir.WriteFile("garbage.pem", "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n");

    const struct {
        const char* certificate;
        const char* key;
        const char* failure;
    } cases[] = {
        {"cert.pem", "key.pem", ""},
        {"missing.pem", "key.pem", "SSL_CTX_use_certificate_file"},
        {"garbage.pem", "key.pem", "SSL_CTX_use_certificate_file"},
        {"cert.pem", "missing.pem", "SSL_CTX_use_PrivateKey_file"},
        {"cert.pem", "garbage.pem", "SSL_CTX_use_PrivateKey_file"},
        {"cert.pem", "rsa-key.pem", "SSL_CTX_check_private_key"},
    };
    for (const auto& c : cases) {
        const std::string certificate = dir.PathOf(c.certificate);
        const std::string key = dir.PathOf(c.key);
        ClientSocket socket;
        EXPECT_EQ(FailureOf([&] { socket.InitSsl(true, certificate.c_str(), key.c_str()); }), c.failure)
            << c.certificate << " with " << c.key;
    }
}

// Without both files the context is made bare and the connection uses TLS.
TEST(ClientSocket, InitSslWithoutFilesSwitchesTlsOn)
{
    const TestCertificate certificate;
    LoopbackServer server(LoopbackHandlers::Silent(), ServerOptions::UsingTls(certificate));
    const TestCertificate other;
    const test::TempInstall dir;
    dir.WriteFile("cert.pem", other.CertificatePem());
    const std::string path = dir.PathOf("cert.pem");
    ClientSocket socket;
    socket.Create(SOCK_STREAM, ShortTimeout, false);
    socket.InitSsl(true, path.c_str(), nullptr);
    socket.Connect(test::LoopbackAddress(server.Port()));
    socket.Close();
    ASSERT_TRUE(server.WaitForRecords(1));
    EXPECT_TRUE(server.Records()[0].tls);
}

TEST(ClientSocket, CloseAndAbortWithoutASocketDoNothing)
{
    ClientSocket socket;
    EXPECT_EQ(FailureOf([&] { socket.Close(); }), "");
    socket.Abort();
    socket.Create(SOCK_STREAM, ShortTimeout, false);
    socket.Close();
    EXPECT_EQ(FailureOf([&] { socket.Close(); }), "");
    socket.Abort();
}

// close() gives the number back even when it reports an error, so the
// socket must not close it a second time: by then it may name another file.
TEST(ClientSocket, FailedCloseIsReportedAndNeverClosesTwice)
{
    ClientSocket socket;
    const auto before = test::OpenDescriptors();
    socket.Create(SOCK_STREAM, ShortTimeout, false);
    std::vector<int> created;
    for (int handle : test::OpenDescriptors()) {
        if (!before.contains(handle)) {
            created.push_back(handle);
        }
    }
    ASSERT_EQ(created.size(), 1U);
    ::close(created[0]);

    EXPECT_EQ(FailureOf([&] { socket.Close(); }), "Close");

    // Another file takes the freed number, as it would in a busy program.
    const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int reused = other == created[0] ? other : ::dup2(other, created[0]);
    if (other != reused) {
        ::close(other);
    }
    ASSERT_EQ(reused, created[0]);
    socket.Abort();
    EXPECT_EQ(FailureOf([&] { socket.Close(); }), "");
    EXPECT_NE(::fcntl(reused, F_GETFD), -1);
    ::close(reused);
}

TEST(ClientSocket, DestructionReleasesAnOpenConnection)
{
    const TestCertificate certificate;
    LoopbackServer server(LoopbackHandlers::Silent(), ServerOptions::UsingTls(certificate));
    const auto before = test::OpenDescriptors();
    {
        Connected client(server, true);
    }
    ASSERT_TRUE(server.WaitForRecords(1));
    EXPECT_EQ(test::OpenDescriptors(), before);
}

}  // namespace
}  // namespace bootwell
