// The client socket on Linux: OpenSSL's PEM files, descriptor numbers and
// SIGPIPE.
#include "probe/ClientSocket.h"

#include "tests/probe/SocketSteps.h"
#include "tests/probe/linux/OpenDescriptors.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/SelfSignedCertificate.h"

#include <fcntl.h>
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bootwell {
namespace {

using test::Connected;
using test::FailureOf;
using test::Quit;
using test::ReceiveText;
using test::ShortTimeout;

TEST(ClientSocket, InitSslNamesTheFileThatCannotBeUsed)
{
    const SelfSignedCertificate ec(SelfSignedCertificate::KeyType::Ec);
    const SelfSignedCertificate rsa(SelfSignedCertificate::KeyType::Rsa);
    const ScratchFolder dir;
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
        EXPECT_EQ(FailureOf([&] { socket.InitSsl(true, certificate.c_str(), key.c_str()); }).Step, c.failure)
            << c.certificate << " with " << c.key;
    }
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

    EXPECT_EQ(FailureOf([&] { socket.Close(); }).Step, "Close");

    // Another file takes the freed number, as it would in a busy program.
    const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int reused = other == created[0] ? other : ::dup2(other, created[0]);
    if (other != reused) {
        ::close(other);
    }
    ASSERT_EQ(reused, created[0]);
    socket.Abort();
    EXPECT_EQ(FailureOf([&] { socket.Close(); }).Step, "");
    EXPECT_NE(::fcntl(reused, F_GETFD), -1);
    ::close(reused);
}

// A send to a peer that has gone would raise SIGPIPE, whose default action
// ends the test program; the client must fail with "Send" instead and leave
// the thread's signal set-up as it found it.
TEST(ClientSocket, ASendToAPeerThatHasGoneRaisesNoSignal)
{
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        LoopbackServer server(test::ResetAfterFirstWords(), tls ? ServerOptions::UsingTls() : ServerOptions());
        Connected client(server, tls);
        client.socket.Send(Quit.data(), Quit.size());
        ASSERT_TRUE(server.WaitForRecords(1));

        EXPECT_EQ(FailureOf([&] { ReceiveText(client.socket); }).Step, "Receive");
        EXPECT_EQ(FailureOf([&] { client.socket.Send(Quit.data(), Quit.size()); }).Step, "Send");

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
}

TEST(ClientSocket, DestructionReleasesAnOpenConnection)
{
    LoopbackServer server(LoopbackHandlers::Silent(), ServerOptions::UsingTls());
    const auto before = test::OpenDescriptors();
    {
        Connected client(server, true);
    }
    ASSERT_TRUE(server.WaitForRecords(1));
    EXPECT_EQ(test::OpenDescriptors(), before);
}

}  // namespace
}  // namespace bootwell
