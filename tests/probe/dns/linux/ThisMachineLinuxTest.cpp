// On Linux the loopback interface is always up: the local machine shows it.
#include "probe/dns/ThisMachine.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

TEST(ThisMachineLinux, TheLocalMachineShowsTheLoopbackInterface)
{
    EXPECT_TRUE(ThisMachine::Local("srv1").Holds(*IpAddress::Parse("127.0.0.1")));
}

}  // namespace
}  // namespace bootwell
