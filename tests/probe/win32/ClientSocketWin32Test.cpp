// The client socket on Windows: Schannel speaks only as a client and takes
// no PEM files.
#include "probe/ClientSocket.h"

#include "tests/probe/SocketSteps.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

using test::FailureOf;

TEST(ClientSocket, SchannelTakesNoPemFilesAndServesNoServers)
{
    ClientSocket socket;
    EXPECT_EQ(FailureOf([&] { socket.InitSsl(true, "cert.pem", "key.pem"); }).Step, "SSL_CTX_use_certificate_file");
    EXPECT_EQ(FailureOf([&] { socket.InitSsl(false, nullptr, nullptr); }).Step, "SSL_CTX_new");
    EXPECT_EQ(FailureOf([&] { socket.InitSsl(true, nullptr, nullptr); }).Step, "");
}

}  // namespace
}  // namespace bootwell
