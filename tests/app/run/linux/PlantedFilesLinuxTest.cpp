// What another account could plant in an installation that belongs to the
// server's account, for the wizard running as root to follow: links where
// the server's files are, runs in bootwell-backup. Root's run and undo
// refuse each with its reason and exit code 1, change nothing outside the
// installation (a folder only root may enter stays as it was), and leave
// the server's files as they were.
#include "app/run/SetupRun.h"
#include "app/run/UndoCommand.h"
#include "app/texts/DisplayTexts.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/BackupManifest.h"
#include "store/digest/Digest.h"
#include "store/files/linux/Accounts.h"
#include "store/tables/DomainTable.h"
#include "tests/support/CheckedForms.h"
#include "tests/support/ExpectedReport.h"
#include "tests/support/OwnedInstallation.h"
#include "tests/support/SilentView.h"
#include "tests/support/TemporaryStream.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace bootwell {
namespace {

namespace fs = std::filesystem;
using test::OwnedInstallation;

constexpr std::time_t Start = 1700000000;
// What a run planted in bootwell-backup/ claims to have kept.
constexpr std::string_view PlantedText = "<database>the planter's own</database>\r\n";

struct CommandResult {
    int ExitCode = 0;
    std::string Out;
    std::string Err;
};

bool Write(const std::string& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out << text);
}

std::string ModeOf(const std::string& path)
{
    struct stat status {};
    lstat(path.c_str(), &status);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return mode;
}

uid_t OwnerOf(const std::string& path)
{
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_uid;
}

// A run in bootwell-backup/ whose manifest says that it wrote what
// userauth.cfg holds now, and that it kept the planter's text before.
bool PlantRun(const OwnedInstallation& install, const std::string& run)
{
    const std::string folder = install.PathOf("bootwell-backup/" + run);
    const BackupEntry entry{"userauth.cfg", Sha256Hex(PlantedText), {Sha256Hex(install.ReadFile("userauth.cfg"))}};
    return fs::create_directory(folder) && Write(folder + "/userauth.cfg", PlantedText) &&
           Write(folder + "/manifest.txt", ManifestText({entry}));
}

class PlantedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "only root can lay out an installation that belongs to another account";
        }
    }

    // Root's run, with every service answering.
    SetupOutcome Run(const OwnedInstallation& install, std::string_view mailbox, bool dryRun = false) const
    {
        SetupEnvironment environment;
        environment.InstallDir = install.Dir();
        environment.HostAddress = "127.0.0.1";
        environment.Primary = PrimaryDomain(DomainTable(install.Dir()).ReadPrimaryDomain());
        environment.Now = [] { return Start; };
        environment.Probe = [](Service, std::string_view, int) { return ProbeResult::Success(); };
        const CheckedForm form = test::Checked({std::string(mailbox), "example.com", "secret", "secret", true});
        test::SilentView view;
        SetupRun run(environment, texts, view);
        return dryRun ? run.Preview(form) : run.Run(form);
    }

    CommandResult Undo(const OwnedInstallation& install) const
    {
        test::TemporaryStream out;
        test::TemporaryStream err;
        const int exitCode = RunUndoCommand(install.Dir(), texts, out.Get(), err.Get());
        return {exitCode, out.Contents(), err.Contents()};
    }

    // Undo refuses with the line, and nothing it might have followed changed.
    void ExpectUndoRefused(const OwnedInstallation& install, const std::string& line) const
    {
        const auto files = install.Files();
        const auto rootOnly = install.RootOnly();
        const CommandResult undo = Undo(install);
        EXPECT_EQ(undo.ExitCode, 1);
        EXPECT_EQ(undo.Out, "");
        EXPECT_EQ(undo.Err, "bootwell: nothing restored: " + line + "\n");
        EXPECT_EQ(install.Files(), files);
        EXPECT_EQ(install.RootOnly(), rootOnly);
    }

    // A run, and a dry run before it, refuse to change the file with the
    // line, and nothing changes outside the installation.
    void ExpectRunRefused(const OwnedInstallation& install, std::string_view file, const std::string& line) const
    {
        const auto rootOnly = install.RootOnly();
        const std::string reason = std::string(file) + ": not changed: " + line + "\r\n";
        const SetupOutcome preview = Run(install, "second", true);
        EXPECT_FALSE(preview.Succeeded());
        EXPECT_NE(preview.Report.find(reason), std::string::npos) << preview.Report;
        const SetupOutcome run = Run(install, "second");
        EXPECT_FALSE(run.Succeeded());
        EXPECT_NE(run.Report.find(reason), std::string::npos) << run.Report;
        EXPECT_EQ(install.RootOnly(), rootOnly);
    }

    DisplayTexts texts{"/nonexistent/language.ini"};
};

std::string DanglingLine(const std::string& link, const std::string& target)
{
    return link + " is a symbolic link to " + target +
           ", which does not exist; bootwell makes no file through a link. Make that file, or put the file itself "
           "in the link's place.";
}

// The server's account points userauth.cfg at a file of its choosing that
// does not exist, in a folder only root may enter: undo would have made it
// there, with the account's text, had it taken the link's target for a
// missing file. Neither undo nor a run makes it.
TEST_F(PlantedFiles, NoFileIsMadeThroughALinkToNothing)
{
    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "with a run of its own planted" : "after a run of root's");
        OwnedInstallation install;
        if (!planted) {
            ASSERT_TRUE(Run(install, "admin").Succeeded());
        }
        const std::string target = install.RootOnlyPath("planted.cfg");
        ASSERT_TRUE(test::AsAccount(test::ServerAccount, [&] {
            return (!planted || (fs::create_directory(install.PathOf("bootwell-backup")) &&
                                 PlantRun(install, "20300101-000000"))) &&
                   fs::remove(install.PathOf("userauth.cfg")) &&
                   symlink(target.c_str(), install.PathOf("userauth.cfg").c_str()) == 0;
        }));

        ExpectUndoRefused(install, DanglingLine(install.PathOf("userauth.cfg"), target));
        ExpectRunRefused(install, "userauth.cfg", DanglingLine(install.PathOf("userauth.cfg"), target));
        EXPECT_TRUE(fs::is_symlink(install.PathOf("userauth.cfg")));
        EXPECT_FALSE(fs::exists(target));
    }
}

// The server's account points userauth.cfg at a configuration file that
// only root may write, holding what the run wrote: undo would have put the
// account's old text there, and a run its new one. Neither follows a link
// whose owner does not own the file it names.
TEST_F(PlantedFiles, NoLinkLeadsToAFileOnlyRootMayWrite)
{
    OwnedInstallation install;
    ASSERT_TRUE(Run(install, "admin").Succeeded());
    const std::string rootsFile = install.ElsewherePath("userauth.cfg");
    ASSERT_TRUE(Write(rootsFile, install.ReadFile("userauth.cfg")));
    ASSERT_TRUE(test::AsAccount(test::ServerAccount, [&] {
        return fs::remove(install.PathOf("userauth.cfg")) &&
               symlink(rootsFile.c_str(), install.PathOf("userauth.cfg").c_str()) == 0;
    }));
    const std::string rootsText = install.ReadFile("userauth.cfg");
    const std::string line = install.PathOf("userauth.cfg") + " is a symbolic link of " +
                             AccountName(test::ServerAccount.User) + "'s to " + rootsFile +
                             ", which belongs to root; bootwell follows a link only where its owner owns that file, "
                             "or is root or an administrator. Put the file itself in the link's place, or give the "
                             "link to the file's owner.";

    ExpectUndoRefused(install, line);
    ExpectRunRefused(install, "userauth.cfg", line);
    std::ifstream in(rootsFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), rootsText);
}

// Folders and manifests of the backups that another account than root and
// the installation's owner has, or may write: undo takes nothing from
// them, and a run keeps nothing in a bootwell-backup so open, so changes
// nothing; each says what is wrong with it, and what to do.
TEST_F(PlantedFiles, BackupsSomeoneElseMayHaveWrittenAreRefused)
{
    const std::string run = "bootwell-backup/" + BackupHistory::StampOf(Start);
    const auto openBackups = [](mode_t mode) {
        return [mode](const OwnedInstallation& install) {
            return fs::create_directory(install.PathOf("bootwell-backup")) &&
                   chmod(install.PathOf("bootwell-backup").c_str(), mode) == 0 &&
                   test::AsAccount(test::Stranger, [&] { return PlantRun(install, "20300101-000000"); });
        };
    };
    const auto strangers = [](const std::string& relative) {
        return [relative](const OwnedInstallation& install) {
            return chown(install.PathOf(relative).c_str(), test::Stranger.User, test::Stranger.Group) == 0;
        };
    };
    const auto opened = [](const std::string& relative, mode_t mode) {
        return [relative, mode](const OwnedInstallation& install) {
            return chmod(install.PathOf(relative).c_str(), mode) == 0;
        };
    };
    const struct {
        const char* what;
        std::string refused;  // in the installation
        // Made after root's run, or without a run where there is none.
        bool afterARun;
        std::function<bool(const OwnedInstallation&)> plant;
    } cases[] = {
        {"bootwell-backup open to all, a stranger's run in it", "bootwell-backup", false, openBackups(0777)},
        {"bootwell-backup open to all but sticky, a stranger's run in it", "bootwell-backup", false,
         openBackups(01777)},
        {"a run's folder of a stranger's", run, true, strangers(run)},
        {"a run's folder its group may write", run, true, opened(run, 0770)},
        {"a manifest of a stranger's", run + "/manifest.txt", true, strangers(run + "/manifest.txt")},
        {"a manifest others may write", run + "/manifest.txt", true, opened(run + "/manifest.txt", 0606)},
    };
    for (const auto& planted : cases) {
        SCOPED_TRACE(planted.what);
        OwnedInstallation install;
        if (planted.afterARun) {
            ASSERT_TRUE(Run(install, "admin").Succeeded());
        }
        ASSERT_TRUE(planted.plant(install));
        const std::string refused = install.PathOf(planted.refused);
        const std::string mode = ModeOf(refused);
        const std::string trusted = AccountName(test::ServerAccount.User);
        const std::string line = refused + " belongs to " + AccountName(OwnerOf(refused)) + " and has mode " + mode +
                                 ", but bootwell trusts only what root or " + trusted +
                                 ", the installation's owner, owns and nobody else may write. It keeps earlier "
                                 "runs' files: do not remove it; check what it holds, then run chown " +
                                 trusted + " and chmod go-w on it.";

        ExpectUndoRefused(install, line);
        if (!planted.afterARun) {
            ExpectRunRefused(install, "domain.cfg", line);
            ExpectRunRefused(install, "system.cfg", line);
        }
        // Refused, not tightened behind the administrator's back.
        EXPECT_EQ(ModeOf(refused), mode);
    }
}

// Another name for the kept file lets whoever holds it change what undo
// puts back, after undo checked it: undo trusts no kept file with one.
TEST_F(PlantedFiles, AKeptFileWithAnotherLinkIsRefused)
{
    OwnedInstallation install;
    ASSERT_TRUE(Run(install, "admin").Succeeded());
    const std::string kept = install.PathOf("bootwell-backup/" + BackupHistory::StampOf(Start) + "/userauth.cfg");
    ASSERT_TRUE(test::AsAccount(test::ServerAccount,
                                [&] { return link(kept.c_str(), install.PathOf("another-name.cfg").c_str()) == 0; }));

    ExpectUndoRefused(install, kept +
                                   " has another hard link, through which someone else may change it, so bootwell "
                                   "takes nothing back from it. Check what it holds, then remove the other link.");
}

// The administrator gave userauth.cfg, which holds the password digests,
// to another group, made it private and took away the access list that
// let a stranger read it, after the run: the file undo puts back is as
// private, that group's, and has no such list.
TEST_F(PlantedFiles, UndoKeepsWhatTheAdministratorTightened)
{
    OwnedInstallation install;
    const std::string path = install.PathOf("userauth.cfg");
    const acl_t readable = acl_from_text("u::rw-,u:5003:r--,g::r--,m::r--,o::r--");
    const bool lists = acl_set_file(path.c_str(), ACL_TYPE_ACCESS, readable) == 0;
    acl_free(readable);
    const std::string before = install.ReadFile("userauth.cfg");
    ASSERT_TRUE(Run(install, "admin").Succeeded());
    ASSERT_EQ(chown(path.c_str(), test::ServerAccount.User, 5005), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    if (lists) {
        const acl_t plain = acl_from_mode(0600);
        ASSERT_EQ(acl_set_file(path.c_str(), ACL_TYPE_ACCESS, plain), 0);
        acl_free(plain);
    }

    EXPECT_EQ(Undo(install).ExitCode, 0);

    EXPECT_EQ(install.ReadFile("userauth.cfg"), before);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600U);
    EXPECT_EQ(status.st_uid, test::ServerAccount.User);
    EXPECT_EQ(status.st_gid, 5005U);
    if (lists) {
        EXPECT_EQ(acl_extended_file(path.c_str()), 0);
    }
}

// The run's folder is the installation's owner's, who could have put any
// text there: undo restores nothing into a file that account could not
// write itself, such as one given to another account after the run.
TEST_F(PlantedFiles, UndoRestoresNothingTheRunsOwnerCouldNotWrite)
{
    OwnedInstallation install;
    const std::string path = install.PathOf("userauth.cfg");
    ASSERT_TRUE(Run(install, "admin").Succeeded());
    ASSERT_EQ(chown(path.c_str(), 5004, 5005), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const std::string folder = test::BackupFolderOf(install.Dir(), Start);

    ExpectUndoRefused(install, path + " may not be written by 5002, who owns " + folder +
                                   ", so bootwell restores nothing from there into it. Compare the kept file with it "
                                   "(diff -u) and restore it by hand.");
}

// Root's run gives what it makes in bootwell-backup to the installation's
// owner, for it alone: the owner's own undo takes root's run back, and the
// owner's own runs keep their files there and take them back as before.
TEST_F(PlantedFiles, TheInstallationsOwnerUsesWhatRootKept)
{
    OwnedInstallation install;
    const auto before = install.Files();
    ASSERT_TRUE(Run(install, "admin").Succeeded());
    const std::string run = install.PathOf("bootwell-backup/" + BackupHistory::StampOf(Start));
    for (const std::string& made : {install.PathOf("bootwell-backup"), run, run + "/manifest.txt"}) {
        SCOPED_TRACE(made);
        EXPECT_EQ(OwnerOf(made), test::ServerAccount.User);
        EXPECT_EQ(ModeOf(made), made.ends_with(".txt") ? "0600" : "0700");
    }

    EXPECT_TRUE(test::AsAccount(test::ServerAccount, [&] { return Undo(install).ExitCode == 0; }));
    EXPECT_EQ(install.Files(), before);
    EXPECT_TRUE(test::AsAccount(test::ServerAccount, [&] {
        return Run(install, "admin").Succeeded() && Undo(install).ExitCode == 0 && install.Files() == before;
    }));
}

}  // namespace
}  // namespace bootwell
