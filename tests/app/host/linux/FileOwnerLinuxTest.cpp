#include "app/host/FileOwner.h"

#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace bootwell {
namespace {

TEST(FileOwnerLinux, IsTheAccountNameOrItsNumber)
{
    ScratchFolder folder;
    folder.WriteFile("domain.cfg", "text");
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);

    EXPECT_EQ(FileOwner(folder.PathOf("domain.cfg")), std::string(account->pw_name));

    // An owner that no account of this machine has a name for.
    constexpr uid_t Unnamed = 54321;
    if (getpwuid(Unnamed) != nullptr || chown(folder.PathOf("domain.cfg").c_str(), Unnamed, getegid()) != 0) {
        GTEST_SKIP() << "cannot give a file an owner without a name (not root, or the number is taken)";
    }
    EXPECT_EQ(FileOwner(folder.PathOf("domain.cfg")), "54321");
}

}  // namespace
}  // namespace bootwell
