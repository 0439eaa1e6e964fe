#include "store/RunBackup.h"

#include "store/DomainTable.h"
#include "store/FilePlatform.h"
#include "store/digest/Digest.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/RunningServer.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ScopedPrimaryDomain.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::FailingFileSystem;

constexpr std::time_t Start = 1700000000;
constexpr const char* RunFolder = "bootwell-backup/20231114-221320";

DomainRecord Domain(std::string_view name)
{
    DomainRecord record{};
    record.domain.Assign(name);
    return record;
}

class RunBackupTest : public ::testing::Test {
protected:
    RunBackupTest() { install.WriteFile("domain.cfg", original); }

    ScratchFolder install;
    test::ScopedPrimaryDomain primary{"example.com"};
    const std::string original = test::EmptyDomainFile();
};

TEST_F(RunBackupTest, KeepsTheFileAsReadBeforeItsFirstChangeAndNamesBothTexts)
{
    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);

    ASSERT_TRUE(domains.AddDomain(Domain("other.org")));
    const std::string added = install.ReadFile("domain.cfg");
    ASSERT_TRUE(domains.ChargeDomain("other.org", 0));
    const std::string charged = install.ReadFile("domain.cfg");

    EXPECT_NE(added, charged);
    EXPECT_EQ(backup.Folder(), PathIn(BackupHistory(install.Dir()).Root(), "20231114-221320"));
    EXPECT_EQ(test::FilesIn(backup.Folder()), (std::set<std::string>{"domain.cfg", "manifest.txt"}));
    // The text before the run, not the one before its second save.
    EXPECT_EQ(install.ReadFile(std::string(RunFolder) + "/domain.cfg"), original);
    const std::vector<BackupEntry> entries = {{"domain.cfg", Sha256Hex(original), Sha256Hex(charged)}};
    EXPECT_EQ(backup.Entries(), entries);
    EXPECT_EQ(install.ReadFile(std::string(RunFolder) + "/manifest.txt"), ManifestText(entries));
}

TEST_F(RunBackupTest, ASaveThatChangesNothingKeepsNothing)
{
    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);

    EXPECT_TRUE(domains.SaveChange([] { return true; }));

    EXPECT_EQ(backup.Folder(), "");
    EXPECT_FALSE(install.Exists("bootwell-backup"));
    EXPECT_EQ(install.ReadFile("domain.cfg"), original);
}

TEST_F(RunBackupTest, ChangeWhoseCopyCannotBeKeptIsNotMade)
{
    const std::string root = PathIn(install.Dir(), "bootwell-backup");
    const struct {
        const char* what;
        std::function<std::unique_ptr<FailingFileSystem>()> arm;
        bool rootIsAFile;
    } cases[] = {
        {"bootwell-backup is a file", [] { return nullptr; }, true},
        {"the copy cannot be made",
         [&] {
             auto files = std::make_unique<FailingFileSystem>();
             files->FailUnder(FailingFileSystem::Call::Create, root);
             return files;
         },
         false},
        {"the disk is full",
         [&] {
             auto files = std::make_unique<FailingFileSystem>();
             files->FailUnder(FailingFileSystem::Call::Write, root, FailingFileSystem::Error::DiskFull);
             return files;
         },
         false},
        {"the manifest cannot be written",
         [&] {
             auto files = std::make_unique<FailingFileSystem>();
             files->FailUnder(FailingFileSystem::Call::Rename, root);
             return files;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root);
        if (c.rootIsAFile) {
            install.WriteFile("bootwell-backup", "not a folder");
        }
        RunBackup backup(install.Dir(), Start);
        DomainTable domains(install.Dir(), backup);
        {
            const auto failing = c.arm();
            EXPECT_FALSE(domains.AddDomain(Domain("other.org")));
        }

        EXPECT_EQ(domains.Problem().Error, FileError::BackupFailed);
        EXPECT_NE(domains.Problem().SystemCode, 0);
        EXPECT_EQ(install.ReadFile("domain.cfg"), original);
        EXPECT_EQ(backup.Folder(), "");
        // Nothing is left of the attempt.
        EXPECT_EQ(c.rootIsAFile, install.Exists("bootwell-backup"));
        EXPECT_EQ(test::FilesIn(install.Dir()), (c.rootIsAFile ? std::set<std::string>{"domain.cfg", "bootwell-backup"}
                                                               : std::set<std::string>{"domain.cfg"}));
        std::filesystem::remove_all(root);
    }
}

TEST_F(RunBackupTest, ChangeThatIsNotSavedKeepsNoCopy)
{
    for (const test::SaveFault& fault : test::SaveFaults()) {
        SCOPED_TRACE(fault.Step);
        RunBackup backup(install.Dir(), Start);
        DomainTable domains(install.Dir(), backup);
        {
            const auto failing = fault.Arm(install.PathOf("domain.cfg"));
            EXPECT_FALSE(domains.AddDomain(Domain("other.org")));
        }

        EXPECT_EQ(domains.Problem().Error, fault.Reason);
        EXPECT_EQ(install.ReadFile("domain.cfg"), original);
        EXPECT_EQ(backup.Folder(), "");
        EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
    }
}

// The server rewrote the file just as the change was to be saved: the
// change is made again on the server's text, and the copy is of that text,
// which is what the save replaced.
TEST_F(RunBackupTest, CopyHoldsWhatTheSaveReplacedWhenTheServerWroteFirst)
{
    const std::string serverText = test::DomainFile("  <domain/>\r\n  <!-- the server's -->\r\n");
    test::RunningServer server(install.PathOf("domain.cfg"), [&](const std::string&) { return serverText; });
    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);

    ASSERT_TRUE(domains.AddDomain(Domain("other.org")));

    EXPECT_EQ(server.WritesMade(), 1);
    EXPECT_EQ(install.ReadFile(std::string(RunFolder) + "/domain.cfg"), serverText);
    ASSERT_EQ(backup.Entries().size(), 1U);
    EXPECT_EQ(backup.Entries()[0].Before, Sha256Hex(serverText));
    EXPECT_EQ(backup.Entries()[0].After, Sha256Hex(install.ReadFile("domain.cfg")));
}

TEST_F(RunBackupTest, KeepsTheNewestTenRuns)
{
    for (std::time_t start = Start; start < Start + 12; ++start) {
        install.WriteFile("domain.cfg", original);
        RunBackup backup(install.Dir(), start);
        DomainTable domains(install.Dir(), backup);
        ASSERT_TRUE(domains.AddDomain(Domain("other.org")));
    }

    const std::vector<std::string> runs = BackupHistory(install.Dir()).Runs();
    ASSERT_EQ(runs.size(), RunBackup::RunsKept);
    const std::string root = BackupHistory(install.Dir()).Root();
    EXPECT_EQ(runs.front(), PathIn(root, BackupHistory::StampOf(Start + 2)));
    EXPECT_EQ(runs.back(), PathIn(root, BackupHistory::StampOf(Start + 11)));
}

}  // namespace
}  // namespace bootwell
