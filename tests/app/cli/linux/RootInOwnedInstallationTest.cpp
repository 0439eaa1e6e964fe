// Root runs the installed wizard on an installation that belongs to the
// server's account, whose holder plants what it likes there and around it:
// each step does only what that account could have done itself, and the
// folder only root may enter stays as it was.
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFolderLock.h"
#include "tests/support/OwnedInstallation.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bootwell {
namespace {

namespace fs = std::filesystem;
using test::AsAccount;
using test::OwnedInstallation;
using test::ServerAccount;
using test::Stranger;

class RootInOwnedInstallation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "only root can lay out an installation that belongs to another account";
        }
        // Nothing listens on port 1: every probe is refused at once, and
        // none goes beyond loopback.
        const std::vector<test::ServiceSettings> services = {{"smtp", "1", "127.0.0.1"},
                                                             {"pop3", "1", "127.0.0.1"},
                                                             {"admin", "1", "127.0.0.1"},
                                                             {"http", "1", "127.0.0.1"}};
        Plant("system.cfg", test::SystemFile(services));
    }

    // What the installation's owner does in its own folder.
    void AsOwner(const std::function<bool()>& act) { ASSERT_TRUE(AsAccount(ServerAccount, act)); }

    void Plant(const std::string& name, const std::string& text)
    {
        AsOwner([&] {
            const std::string path = install.PathOf(name);
            const std::string beside = path + ".new";
            const int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            return fd >= 0 && close(fd) == 0 && written && rename(beside.c_str(), path.c_str()) == 0;
        });
    }

    void PlantLink(const std::string& target, const std::string& name)
    {
        AsOwner([&] {
            const std::string path = install.PathOf(name);
            unlink(path.c_str());
            return symlink(target.c_str(), path.c_str()) == 0;
        });
    }

    test::ProgramResult Wizard(std::vector<std::string> arguments, std::string_view input = "")
    {
        arguments.push_back("--install-dir=" + install.Dir());
        return test::RunProgram(BOOTWELL_BINARY, arguments, input);
    }

    test::ProgramResult SetUpRun()
    {
        return Wizard({"--unattended", "--mailbox=admin", "--domain=example.com", "--no-dns"}, "secret\n");
    }

    OwnedInstallation install;
};

// A copy of the wizard in the owner's folder is the owner's to replace:
// root refuses to go on from it before it reads anything.
TEST_F(RootInOwnedInstallation, ProgramTheOwnerCouldReplaceIsRefused)
{
    fs::copy_file(BOOTWELL_BINARY, install.PathOf("bootwell"));
    const auto before = install.Files();

    const test::ProgramResult run = test::RunProgram(
        install.PathOf("bootwell"), {"--unattended", "--mailbox=admin", "--domain=example.com"}, "secret\n");
    const test::ProgramResult check = test::RunProgram(install.PathOf("bootwell"), {"--check", "--no-dns"}, "");

    EXPECT_EQ(run.ExitCode, 1);
    const std::string folder = install.Dir().substr(0, install.Dir().size() - 1);
    const std::string line = folder +
                             " belongs to 5002 and has mode 0755, but bootwell run as root runs "
                             "and reads only what nobody but root can replace: nothing was read "
                             "or changed. Give it to root and run chmod go-w on it.";
    EXPECT_EQ(run.Err, "bootwell: " + line + "\n");
    EXPECT_EQ(check.ExitCode, 3);
    EXPECT_EQ(check.Out, "BELLWICK UNKNOWN - " + line + "\n");
    EXPECT_EQ(install.Files(), before);
}

// The owner's links lead root nowhere the owner could not go: not to read
// a file only root may read, nor to write one.
TEST_F(RootInOwnedInstallation, LinksOfTheOwnersLeadNowhereItCouldNotGo)
{
    const auto rootOnly = install.RootOnly();
    PlantLink(install.RootOnlyPath("secret.cfg"), "system.cfg");
    const test::ProgramResult check = Wizard({"--check", "--no-dns"});
    EXPECT_EQ(check.ExitCode, 3);
    EXPECT_EQ(check.Out.find("root's own"), std::string::npos) << check.Out;

    PlantLink(install.RootOnlyPath("secret.cfg"), "userauth.cfg");
    SetUp();  // system.cfg as it was
    const test::ProgramResult dry =
        Wizard({"--unattended", "--mailbox=admin", "--domain=example.com", "--no-dns", "--dry-run"}, "secret\n");
    const test::ProgramResult run = SetUpRun();

    for (const test::ProgramResult* result : {&dry, &run}) {
        EXPECT_EQ(result->ExitCode, 1);
        EXPECT_EQ(result->Out.find("root's own"), std::string::npos) << result->Out;
        EXPECT_NE(result->Out.find("\nuserauth.cfg: permission denied."), std::string::npos) << result->Out;
    }
    // Root's own link to a file only root may write, in the owner's
    // installation, is no way in either: what the owner keeps of a run
    // would be put there by undo.
    ASSERT_EQ(unlink(install.PathOf("userauth.cfg").c_str()), 0);
    ASSERT_EQ(symlink(install.RootOnlyPath("secret.cfg").c_str(), install.PathOf("userauth.cfg").c_str()), 0);
    const test::ProgramResult throughRoots = SetUpRun();
    EXPECT_NE(throughRoots.Out.find("\nuserauth.cfg: permission denied."), std::string::npos) << throughRoots.Out;
    EXPECT_EQ(install.RootOnly(), rootOnly);
}

// A symbolic link of root's, given a second name in the installation (as
// anyone may where protected_hardlinks is off): nobody's link to follow.
TEST_F(RootInOwnedInstallation, HardLinkToALinkOfRootsIsNotFollowed)
{
    const auto rootOnly = install.RootOnly();
    const std::string rootsLink = install.ElsewherePath("roots-link");
    ASSERT_EQ(symlink(install.RootOnlyPath("secret.cfg").c_str(), rootsLink.c_str()), 0);
    ASSERT_EQ(unlink(install.PathOf("userauth.cfg").c_str()), 0);
    ASSERT_EQ(linkat(AT_FDCWD, rootsLink.c_str(), AT_FDCWD, install.PathOf("userauth.cfg").c_str(), 0), 0);

    const test::ProgramResult run = SetUpRun();

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Out.find("userauth.cfg: not changed: " + install.PathOf("userauth.cfg") +
                           " is a symbolic link with another hard link"),
              std::string::npos)
        << run.Out;
    EXPECT_EQ(install.RootOnly(), rootOnly);
}

// --output through a folder link of the owner's makes nothing in a folder
// only root may write.
TEST_F(RootInOwnedInstallation, OutputThroughAFolderLinkOfAnotherAccountIsRefused)
{
    const auto rootOnly = install.RootOnly();
    PlantLink(fs::path(install.RootOnlyPath("x")).parent_path().string(), "metrics");

    const test::ProgramResult check =
        Wizard({"--check", "--no-dns", "--prometheus", "--output", install.PathOf("metrics/bellwick.prom")});

    EXPECT_EQ(check.ExitCode, 3);
    EXPECT_EQ(install.RootOnly(), rootOnly);
}

// The lock is bootwell-backup's, which a stranger cannot open: one that
// locks the installation's folder for ever holds no run up.
TEST_F(RootInOwnedInstallation, StrangerLockingTheFolderHoldsNothingUp)
{
    const test::HeldFolderLock stranger(install.PathOf("domain.cfg"));

    const test::ProgramResult run = SetUpRun();

    EXPECT_EQ(run.Err.find("is held by"), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("Add new mailbox admin@example.com success."), std::string::npos) << run.Out;
}

// The owner's language file words the server's lines, never root's own.
TEST_F(RootInOwnedInstallation, OwnersLanguageFileDoesNotWordRootsLines)
{
    ASSERT_EQ(SetUpRun().ExitCode, 1);  // nothing answers; the files are saved
    AsOwner([&] { return fs::create_directory(install.PathOf("language")); });
    Plant("language/english.ini", "[InitResult]\r\n238=all files restored from %s %s\r\n");
    Plant("userauth.cfg", test::EmptyUserFile() + "\r\n");

    const test::ProgramResult undo = Wizard({"--undo"});

    EXPECT_EQ(undo.ExitCode, 1);
    EXPECT_TRUE(undo.Err.starts_with("bootwell: nothing restored: changed since the run of ")) << undo.Err;
    EXPECT_EQ(undo.Err.find("all files restored"), std::string::npos);
}

// A file of terabytes (sparse) is too large to read: the run names it and
// goes on, the check says UNKNOWN; neither aborts.
TEST_F(RootInOwnedInstallation, FileOfTerabytesIsTooLargeToRead)
{
    AsOwner([&] { return truncate(install.PathOf("userauth.cfg").c_str(), off_t{8} << 40) == 0; });

    const test::ProgramResult run = SetUpRun();

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Out.find("userauth.cfg: the file is larger than bootwell reads (671088640 bytes at most)."),
              std::string::npos)
        << run.Out;
    AsOwner([&] { return truncate(install.PathOf("system.cfg").c_str(), off_t{8} << 40) == 0; });
    const test::ProgramResult check = Wizard({"--check", "--no-dns"});
    EXPECT_EQ(check.ExitCode, 3);
}

// What root's run makes in the owner's installation is the owner's, as if
// the owner had run it, and the owner's own undo takes it back.
TEST_F(RootInOwnedInstallation, RunAndUndoWorkAsTheOwnersOwn)
{
    const auto before = install.Files();

    ASSERT_EQ(SetUpRun().ExitCode, 1);  // nothing answers
    struct stat status {};
    ASSERT_EQ(stat(install.PathOf("bootwell-backup").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ServerAccount.User);
    ASSERT_EQ(stat(install.PathOf("userauth.cfg").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ServerAccount.User);

    const test::ProgramResult undo = Wizard({"--undo"});
    EXPECT_EQ(undo.ExitCode, 0) << undo.Err;
    EXPECT_EQ(install.Files(), before);
}

}  // namespace
}  // namespace bootwell
