// What saving keeps on Linux: permissions, owner and symbolic links, and
// the calls that a signal interrupts.
#include "store/TextFile.h"
#include "tests/store/TextFileSamples.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/SaveFault.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace bootwell {
namespace {

namespace fs = std::filesystem;
using Call = test::FailingFileSystem::Call;
using Error = test::FailingFileSystem::Error;

using test::NewText;
using test::OldText;

mode_t PermissionsOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(TextFile, ReadRetriesAnInterruptedRead)
{
    test::TempInstall install;
    install.WriteFile("domain.cfg", OldText);
    test::FailingFileSystem files;
    files.FailAt(Call::Read, install.PathOf("domain.cfg"), Error::Interrupted, 2);
    EXPECT_EQ(ReadTextFile(install.PathOf("domain.cfg")), OldText);
}

TEST(TextFile, WriteReplacesTheFileAndKeepsItsPermissions)
{
    test::TempInstall install;
    const std::string path = install.PathOf("domain.cfg");
    install.WriteFile("domain.cfg", OldText);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteTextFile(path, NewText));
    EXPECT_EQ(install.ReadFile("domain.cfg"), NewText);
    EXPECT_EQ(PermissionsOf(path), 0640U);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFile, WriteKeepsTheOwnerWhereAllowed)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another owner";
    }
    test::TempInstall install;
    const std::string path = install.PathOf("domain.cfg");
    install.WriteFile("domain.cfg", OldText);
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    ASSERT_TRUE(WriteTextFile(path, NewText));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321U);
    EXPECT_EQ(status.st_gid, 8765U);

    test::FailingFileSystem files;
    files.FailUnder(Call::Fchown, install.Dir(), Error::NotPermitted);
    EXPECT_TRUE(WriteTextFile(path, OldText));  // a user may not give files away
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
}

TEST(TextFile, WriteKeepsASymbolicLinkAndReplacesItsTarget)
{
    test::TempInstall install;
    install.WriteFile("real/domain.cfg", OldText);
    const std::string link = install.PathOf("domain.cfg");
    ASSERT_EQ(symlink("real/domain.cfg", link.c_str()), 0);
    const std::string chained = install.PathOf("chained.cfg");
    ASSERT_EQ(symlink(link.c_str(), chained.c_str()), 0);

    ASSERT_TRUE(WriteTextFile(chained, NewText));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(chained));
    EXPECT_EQ(install.ReadFile("real/domain.cfg"), NewText);
    EXPECT_EQ(test::FilesIn(install.PathOf("real")), std::set<std::string>{"domain.cfg"});

    const std::string dangling = install.PathOf("dangling.cfg");
    ASSERT_EQ(symlink("real/created.cfg", dangling.c_str()), 0);
    ASSERT_TRUE(WriteTextFile(dangling, OldText));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(install.ReadFile("real/created.cfg"), OldText);
}

TEST(TextFile, WriteRefusesAReadOnlyFile)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes read-only files; the failure table covers it through the file system seam";
    }
    test::TempInstall install;
    install.WriteFile("domain.cfg", OldText);
    install.MakeReadOnly("domain.cfg");
    EXPECT_FALSE(WriteTextFile(install.PathOf("domain.cfg"), NewText));
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFile, FailingToKeepOwnerOrPermissionsLeavesTheOldFile)
{
    const struct {
        const char* step;
        Call call;
        Error error;
    } steps[] = {
        {"copying the owner", Call::Fchown, Error::IoError},
        {"copying the permissions", Call::Fchmod, Error::NotPermitted},
    };
    for (const auto& s : steps) {
        test::TempInstall install;
        install.WriteFile("domain.cfg", OldText);
        {
            test::FailingFileSystem files;
            files.FailUnder(s.call, install.Dir(), s.error);
            EXPECT_FALSE(WriteTextFile(install.PathOf("domain.cfg"), NewText)) << s.step;
            EXPECT_GE(files.FailureCount(), 1) << s.step;
        }
        EXPECT_EQ(install.ReadFile("domain.cfg"), OldText) << s.step;
        EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"}) << s.step;
    }
}

TEST(TextFile, WriteFinishesInterruptedWrites)
{
    test::TempInstall install;
    install.WriteFile("domain.cfg", OldText);
    const std::string text(10'000, 'x');
    test::FailingFileSystem files;
    files.ShortenWritesUnder(install.Dir(), 777);
    files.FailUnder(Call::Write, install.Dir(), Error::Interrupted, 3);
    ASSERT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), text));
    EXPECT_EQ(install.ReadFile("domain.cfg"), text);
    EXPECT_EQ(files.FailureCount(), 3);
}

}  // namespace
}  // namespace bootwell
