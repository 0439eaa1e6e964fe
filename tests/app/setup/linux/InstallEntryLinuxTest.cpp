// Where a command starts as root: before anything else is read, the
// program that runs and the registry file that names the installation
// must be root's alone; then root acts as the installation's owner.
#include "app/setup/InstallEntry.h"

#include "store/files/OwnerIdentity.h"
#include "tests/support/OwnedInstallation.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace bootwell {
namespace {

// Builds a scratch tree holding a program file and a registry file. The LocateSources it builds
// has a fixed executable path, host name, address lookup and registry path, so InstallEntry
// consults only this tree.
class InstallEntryLinux : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Changing ownership with chown and taking on the owner's identity both need root, so
        // other accounts skip the test.
        if (geteuid() != 0) {
            GTEST_SKIP() << "only root enters an installation as its owner";
        }
        scratch.WriteFile("bin/bootwell", "");
        scratch.WriteFile("etc/registry.ini", "[SOFTWARE\\Bellwick\\Server]\r\nLanguage=english\r\n");
        sources.ExecutablePath = [this] { return std::optional(scratch.PathOf("bin/bootwell")); };
        sources.HostName = [] { return std::optional<std::string>("mailhost"); };
        sources.ResolveHost = [](std::string_view) { return std::optional<uint32_t>(0x7f000001); };
        sources.Registry = scratch.PathOf("etc/registry.ini");
    }

    ScratchFolder scratch;
    LocateSources sources;
};

// Each case hands one path to the server account and expects a refusal naming that path and the
// reason, with no owner identity taken on. The path is given back to root at the end so the next
// case starts from a tree that belongs to root.
TEST_F(InstallEntryLinux, WhatAnotherAccountCouldReplaceIsRefusedFirst)
{
    const struct {
        const char* what;
        const char* given;
        EntryRefusal::Why why;
    } cases[] = {
        {"the program", "bin/bootwell", EntryRefusal::Why::Executable},
        {"the registry file's folder", "etc", EntryRefusal::Why::Registry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chown(scratch.PathOf(c.given).c_str(), test::ServerAccount.User, test::ServerAccount.Group), 0);

        // No installation is written under "install", so the refusal has to come before anything
        // inside it is read.
        const InstallEntry entry(scratch.PathOf("install"), sources);

        ASSERT_TRUE(entry.Refused());
        EXPECT_EQ(entry.Refused()->Is, c.why);
        ASSERT_TRUE(entry.Refused()->Problem.Refused);
        EXPECT_EQ(entry.Refused()->Problem.Refused->Path, scratch.PathOf(c.given));
        EXPECT_FALSE(OwnerIdentity::Acting());
        ASSERT_EQ(chown(scratch.PathOf(c.given).c_str(), 0, 0), 0);
    }
}

// While the entry lives, the effective uid is the server account's and the real uid stays 0.
// Leaving the scope destroys the entry and restores root.
TEST_F(InstallEntryLinux, RootActsAsTheOwnerWhileTheEntryLives)
{
    const test::OwnedInstallation install;
    {
        const InstallEntry entry(install.Dir(), sources);
        ASSERT_FALSE(entry.Refused());
        EXPECT_EQ(entry.Context().InstallDir, install.Dir());
        EXPECT_EQ(entry.Context().Found, InstallFound::Named);
        EXPECT_TRUE(OwnerIdentity::Acting());
        EXPECT_EQ(geteuid(), test::ServerAccount.User);
        EXPECT_EQ(getuid(), 0U);
    }
    EXPECT_FALSE(OwnerIdentity::Acting());
    EXPECT_EQ(geteuid(), 0U);
}

}  // namespace
}  // namespace bootwell
