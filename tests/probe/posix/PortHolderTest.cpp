#include "probe/PortHolder.h"

#include "tests/probe/posix/ThisProcess.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/LoopbackHandlers.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

TEST(PortHolder, NamesThisProcessAsTheHolderOfAPortItListensOn)
{
    test::LoopbackServer server(test::LoopbackHandlers::Silent());
    ASSERT_TRUE(server.Listening()) << server.Error();
    EXPECT_EQ(FindPortHolder(server.Port()), test::ThisProcessAsHolder());
}

TEST(PortHolder, NamesNobodyWhereNothingListens)
{
    EXPECT_EQ(FindPortHolder(test::UnusedLoopbackPort()), std::nullopt);
}

}  // namespace
}  // namespace bootwell
