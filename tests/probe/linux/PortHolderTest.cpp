#include "probe/PortHolder.h"

#include "tests/probe/linux/ThisProcess.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

TEST(PortHolder, NamesThisProcessAsTheHolderOfAPortItListensOn)
{
    LoopbackServer server(LoopbackHandlers::Silent());
    ASSERT_TRUE(server.Listening()) << server.Error();
    EXPECT_EQ(FindPortHolder(server.Port()), test::ThisProcessAsHolder());
}

TEST(PortHolder, NamesNobodyWhereNothingListens) { EXPECT_EQ(FindPortHolder(UnusedLoopbackPort()), std::nullopt); }

}  // namespace
}  // namespace bootwell
