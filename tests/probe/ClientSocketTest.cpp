#include "probe/ClientSocket.h"

#include "tests/probe/SocketSteps.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace bootwell {
namespace {

using test::Connected;
using test::FailureOf;
using test::Quit;
using test::ReceiveText;
using test::ShortTimeout;
using Kind = SocketFailure::Kind;

// For what must end however slow the machine: a bound, not a wait.
constexpr int LeisurelySeconds = 30;
constexpr std::chrono::seconds Leisurely{LeisurelySeconds};
// A system takes a few megabytes of a connection's data into its buffers.
constexpr std::size_t MoreThanASocketBuffer = 8 * 1024 * 1024;

class ClientSocketModes : public ::testing::TestWithParam<bool> {
protected:
    bool Tls() const { return GetParam(); }
    ServerOptions Options() const { return Tls() ? ServerOptions::UsingTls() : ServerOptions(); }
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
    EXPECT_EQ(server.Records()[0].Received, Quit);
    EXPECT_EQ(server.Records()[0].Tls, Tls());
}

TEST_P(ClientSocketModes, ReceiveGivesZeroWhenThePeerHasClosed)
{
    LoopbackServer server(LoopbackHandlers::CloseAtOnce(), Options());
    Connected client(server, Tls());
    std::string received = "unset";
    EXPECT_EQ(FailureOf([&] { received = ReceiveText(client.socket); }).Step, "");
    EXPECT_EQ(received, "");
}

TEST_P(ClientSocketModes, ReceiveTimesOutWhenNothingArrives)
{
    LoopbackServer server(LoopbackHandlers::Silent(), Options());
    Connected client(server, Tls());
    const SocketFailure failure = FailureOf([&] { ReceiveText(client.socket); });
    EXPECT_EQ(failure.Step, "Receive timeout");
    EXPECT_EQ(failure.Cause, Kind::ReceiveTimedOut);
}

// A send that returns has sent everything: once the peer reads, all that
// the sends before the failed one gave arrived, and of the failed one less
// than all.
TEST_P(ClientSocketModes, SendTimesOutWhenThePeerNeverReads)
{
    std::promise<void> read;
    LoopbackServer server(LoopbackHandlers::ReadLate(read.get_future().share()), Options());
    const std::vector<char> chunk(MoreThanASocketBuffer, 'x');
    std::size_t sent = 0;
    SocketFailure failure;
    {
        Connected client(server, Tls());
        // Bounded so that a send that never blocks fails the test instead of hanging it.
        for (int i = 0; i < 100000 && failure.Step.empty(); ++i) {
            failure = FailureOf([&] { client.socket.Send(chunk.data(), chunk.size()); });
            sent += failure.Step.empty() ? chunk.size() : 0;
        }
        read.set_value();
    }
    EXPECT_EQ(failure.Step, "Send timeout");
    EXPECT_EQ(failure.Cause, Kind::SendTimedOut);
    ASSERT_TRUE(server.WaitForRecords(1, Leisurely));
    const std::size_t arrived = server.Records()[0].Received.size();
    EXPECT_GE(arrived, sent);
    EXPECT_LT(arrived, sent + chunk.size());
}

TEST_P(ClientSocketModes, SendGivesAllOfMoreThanASocketBufferToAPeerThatReadsLate)
{
    // Ready a moment after the send has begun and filled the buffers.
    const std::shared_future<void> later =
        std::async(std::launch::async, [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }).share();
    LoopbackServer server(LoopbackHandlers::ReadLate(later), Options());
    const std::string data(MoreThanASocketBuffer, 'x');
    {
        // A time-out that only a send that stopped would reach.
        Connected client(server, Tls(), LeisurelySeconds);
        EXPECT_EQ(FailureOf([&] { client.socket.Send(data.data(), data.size()); }).Step, "");
        client.socket.Close();
    }
    ASSERT_TRUE(server.WaitForRecords(1, Leisurely));
    EXPECT_EQ(server.Records()[0].Received.size(), data.size());
}

// Every receive of a trickle gets its byte within the time-out; only the
// limit of the whole conversation ends it.
TEST_P(ClientSocketModes, LimitEndsAConversationThatEveryWaitAloneWouldNot)
{
    const std::string trickle(200, 'x');
    LoopbackServer server(LoopbackHandlers::Trickle(trickle, std::chrono::milliseconds(20)), Options());
    Connected client(server, Tls());
    client.socket.LimitTo(SocketClock::now() + std::chrono::milliseconds(300));
    std::string received;
    SocketFailure failure;
    while (failure.Step.empty() && received.size() < trickle.size()) {
        failure = FailureOf([&] { received += ReceiveText(client.socket); });
    }
    EXPECT_EQ(failure.Step, "Receive timeout");
    EXPECT_EQ(failure.Cause, Kind::ReceiveTimedOut);
    EXPECT_LT(received.size(), trickle.size());
}

// After a reset no data comes any more and a send fails. (Linux reports
// the reset to the receive as well; Wine takes it for an orderly close.)
TEST_P(ClientSocketModes, ResetPeerEndsTheConnection)
{
    LoopbackServer server(test::ResetAfterFirstWords(), Options());
    Connected client(server, Tls());
    client.socket.Send(Quit.data(), Quit.size());
    ASSERT_TRUE(server.WaitForRecords(1));

    std::string received;
    const SocketFailure receiving = FailureOf([&] { received = ReceiveText(client.socket); });
    EXPECT_TRUE(receiving.Step == "Receive" || (receiving.Step.empty() && received.empty()))
        << receiving.Step << received;
    const SocketFailure sending = FailureOf([&] { client.socket.Send(Quit.data(), Quit.size()); });
    EXPECT_EQ(sending.Step, "Send");
    // Why, in the system's words (through the TLS library's, with TLS on).
    EXPECT_EQ(sending.Cause, Tls() ? Kind::TlsFailed : Kind::SystemError);
    EXPECT_NE(sending.Detail, "");
}

TEST(ClientSocket, CreateFailsForAnUnknownSocketType)
{
    constexpr int NoSuchType = 12345;
    ClientSocket socket;
    EXPECT_EQ(FailureOf([&] { socket.Create(NoSuchType, ShortTimeout, false); }).Step, "Create");
}

TEST(ClientSocket, ConnectFailsWhereNothingListens)
{
    ClientSocket socket;
    socket.Create(SOCK_STREAM, ShortTimeout, false);
    const SocketFailure failure = FailureOf([&] { socket.Connect(LoopbackAddress(UnusedLoopbackPort())); });
    EXPECT_EQ(failure.Step, "Connect");
    EXPECT_EQ(failure.Cause, Kind::Refused);
}

TEST(ClientSocket, ConnectTimesOutWhenNoAnswerComes)
{
    const UnansweredPort port;
    ASSERT_TRUE(port.Ready()) << "the listener's queue could not be filled";
    ClientSocket socket;
    socket.Create(SOCK_STREAM, ShortTimeout, false);
    const SocketFailure failure = FailureOf([&] { socket.Connect(LoopbackAddress(port.Port())); });
    EXPECT_EQ(failure.Step, "Connect");
    EXPECT_EQ(failure.Cause, Kind::ConnectTimedOut);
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
        const SocketFailure failure = FailureOf([&] { socket.Connect(LoopbackAddress(server.Port())); });
        EXPECT_EQ(failure.Step, "SSL_connect") << c.server;
        EXPECT_EQ(failure.Cause, c.why) << c.server;
        // The TLS library's reason comes along.
        EXPECT_EQ(failure.Detail.empty(), c.why != Kind::TlsFailed) << c.server;
    }
}

TEST(ClientSocket, SslModeWithoutAContextFailsAtSslNew)
{
    LoopbackServer server(LoopbackHandlers::Silent());
    ClientSocket socket;
    socket.Create(SOCK_STREAM, ShortTimeout, true);
    EXPECT_EQ(FailureOf([&] { socket.Connect(LoopbackAddress(server.Port())); }).Step, "SSL_new");
}

// Without both files the context is made bare and the connection uses TLS.
TEST(ClientSocket, InitSslWithoutFilesSwitchesTlsOn)
{
    LoopbackServer server(LoopbackHandlers::Silent(), ServerOptions::UsingTls());
    const ScratchFolder dir;
    dir.WriteFile("cert.pem", "-----BEGIN CERTIFICATE-----\nnever read\n-----END CERTIFICATE-----\n");
    const std::string path = dir.PathOf("cert.pem");
    ClientSocket socket;
    socket.Create(SOCK_STREAM, ShortTimeout, false);
    socket.InitSsl(true, path.c_str(), nullptr);
    socket.Connect(LoopbackAddress(server.Port()));
    socket.Close();
    ASSERT_TRUE(server.WaitForRecords(1));
    EXPECT_TRUE(server.Records()[0].Tls);
}

TEST(ClientSocket, CloseAndAbortWithoutASocketDoNothing)
{
    ClientSocket socket;
    EXPECT_EQ(FailureOf([&] { socket.Close(); }).Step, "");
    socket.Abort();
    socket.Create(SOCK_STREAM, ShortTimeout, false);
    socket.Close();
    EXPECT_EQ(FailureOf([&] { socket.Close(); }).Step, "");
    socket.Abort();
}

}  // namespace
}  // namespace bootwell
