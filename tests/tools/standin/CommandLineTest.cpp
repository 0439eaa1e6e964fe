// What bootwell-standin makes of its command line before it listens.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bootwell {
namespace {

constexpr const char* Usage = "usage: bootwell-standin INSTALL_DIR\n";

TEST(StandInCommandLine, HelpGoesToStandardOutputAndAWrongArgumentCountIsRefused)
{
    for (const char* option : {"--help", "-h"}) {
        const test::ProgramResult help = test::RunProgram(BOOTWELL_STANDIN, {option}, "");
        EXPECT_EQ(help.ExitCode, 0) << option;
        EXPECT_TRUE(help.Out.starts_with(Usage)) << help.Out;
        EXPECT_NE(help.Out.find("127.0.0.1"), std::string::npos) << help.Out;
        EXPECT_EQ(help.Err, "") << option;
    }

    const std::vector<std::string> wrongCounts[] = {{}, {"one", "two"}, {"--help", "two"}};
    for (const auto& arguments : wrongCounts) {
        const test::ProgramResult refused = test::RunProgram(BOOTWELL_STANDIN, arguments, "");
        EXPECT_EQ(refused.ExitCode, 2) << arguments.size();
        EXPECT_EQ(refused.Out, "");
        EXPECT_EQ(refused.Err, Usage);
    }
}

}  // namespace
}  // namespace bootwell
