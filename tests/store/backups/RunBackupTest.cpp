#include "store/backups/RunBackup.h"

#include "path/FilePath.h"
#include "store/backups/RunUndo.h"
#include "store/digest/Digest.h"
#include "store/files/TextFile.h"
#include "store/tables/DomainTable.h"
#include "tests/support/ExpectedReport.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/RunningServer.h"
#include "tests/support/SaveFault.h"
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
using Call = FailingFileSystem::Call;
using Error = FailingFileSystem::Error;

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

    std::string Kept() const { return install.ReadFile(std::string(RunFolder) + "/domain.cfg"); }

    ScratchFolder install;
    const PrimaryDomain primary{"example.com"};
    const std::string original = test::EmptyDomainFile();
};

TEST_F(RunBackupTest, KeepsTheFileAsReadBeforeItsFirstChangeAndNamesEveryTextItWrote)
{
    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);

    ASSERT_TRUE(domains.AddDomain(Domain("other.org"), primary).Saved);
    const std::string added = install.ReadFile("domain.cfg");
    ASSERT_TRUE(domains.ChargeDomain("other.org", 0).Saved);
    const std::string charged = install.ReadFile("domain.cfg");

    EXPECT_NE(added, charged);
    EXPECT_EQ(backup.Folder(), PathIn(BackupHistory(install.Dir()).Root(), "20231114-221320"));
    EXPECT_EQ(test::FilesIn(backup.Folder()), (std::set<std::string>{"domain.cfg", "manifest.txt"}));
    // The text before the run, not the one before its second save.
    EXPECT_EQ(Kept(), original);
    const std::vector<BackupEntry> entries = {
        {"domain.cfg", Sha256Hex(original), {Sha256Hex(charged), Sha256Hex(added)}}};
    EXPECT_EQ(backup.Entries(), entries);
    EXPECT_EQ(install.ReadFile(std::string(RunFolder) + "/manifest.txt"), ManifestText(entries));
    EXPECT_EQ(backup.Leftovers().size(), 0U);
}

// The text as read comes in pieces, some of them the new text's own bytes:
// whichever of them are, the manifest names the file as read and the text
// written by their whole digests.
TEST_F(RunBackupTest, NamesTheWholeTextsHoweverTheTextAsReadIsHeld)
{
    const std::string asRead = "<database>head-middle-tail</database>";
    const std::string text = "<database>head-MIDDLE-tail</database>";
    const std::string_view view(text);
    const std::string elsewhere = asRead;
    const std::string_view other(elsewhere);
    struct Case {
        const char* name;
        std::vector<std::string_view> pieces;
    };
    const std::vector<Case> cases = {
        {"its start the new text's, up to the change", {view.substr(0, 15), other.substr(15, 6), view.substr(21)}},
        {"none of it the new text's", {other}},
        {"its start held apart", {other.substr(0, 21), view.substr(21)}},
        {"an empty piece first", {view.substr(0, 0), other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder;
        folder.WriteFile("domain.cfg", asRead);
        const std::string path = folder.PathOf("domain.cfg");
        const ReadResult read = ReadTextFile(path);
        ASSERT_FALSE(read.Problem);
        RunBackup backup(folder.Dir(), Start);
        ASSERT_TRUE(backup.Replace(path, text, {read.Snapshot, c.pieces}).Replaced());
        ASSERT_EQ(backup.Entries().size(), 1U);
        EXPECT_EQ(backup.Entries()[0].Before, Sha256Hex(asRead));
        EXPECT_EQ(backup.Entries()[0].Written, std::vector<std::string>{Sha256Hex(text)});
        EXPECT_EQ(folder.ReadFile("domain.cfg"), text);
    }
}

TEST_F(RunBackupTest, ASaveThatChangesNothingKeepsNothing)
{
    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);

    EXPECT_TRUE(domains.SaveChange([] { return true; }).Saved);

    EXPECT_EQ(backup.Folder(), "");
    EXPECT_FALSE(install.Exists("bootwell-backup"));
    EXPECT_EQ(install.ReadFile("domain.cfg"), original);
}

// Whatever step of making the run's folder fails, the change is not made,
// and nothing of the attempt is left: no folder, no manifest.
TEST_F(RunBackupTest, ChangeWhoseFileCannotBeKeptIsNotMade)
{
    const std::string root = BackupHistory(install.Dir()).Root();
    const struct {
        const char* what;
        Call call;
        std::string under;
        Error error;
        FileError reason;
    } cases[] = {
        {"bootwell-backup cannot be made", Call::MakeFolder, root, Error::AccessDenied, FileError::BackupFailed},
        {"the run's folder cannot be made", Call::MakeFolder, PathIn(root, ""), Error::DiskFull,
         FileError::BackupFailed},
        // Its own reason: the file itself could have been kept.
        {"the manifest cannot be written", Call::Rename, root, Error::IoError, FileError::ManifestFailed},
        {"the disk fills up under the manifest", Call::Write, root, Error::DiskFull, FileError::ManifestFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunBackup backup(install.Dir(), Start);
        DomainTable domains(install.Dir(), backup);
        AddDomainResult added;
        {
            FailingFileSystem files;
            files.FailUnder(c.call, c.under, c.error);
            added = domains.AddDomain(Domain("other.org"), primary);
            EXPECT_GT(files.FailureCount(), 0);
        }

        EXPECT_FALSE(added.Saved);
        EXPECT_EQ(added.Problem.Error, c.reason);
        EXPECT_NE(added.Problem.SystemCode, 0);
        EXPECT_EQ(install.ReadFile("domain.cfg"), original);
        EXPECT_EQ(backup.Folder(), "");
        EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
        EXPECT_EQ(backup.Leftovers().size(), 0U);
    }
}

TEST_F(RunBackupTest, ChangeThatIsNotSavedKeepsNothing)
{
    for (const test::SaveFault& fault : test::SaveFaults()) {
        SCOPED_TRACE(fault.Step);
        RunBackup backup(install.Dir(), Start);
        DomainTable domains(install.Dir(), backup);
        AddDomainResult added;
        {
            const auto failing = fault.Arm(install.PathOf("domain.cfg"));
            added = domains.AddDomain(Domain("other.org"), primary);
        }

        EXPECT_FALSE(added.Saved);
        EXPECT_EQ(added.Problem.Error, fault.Reason);
        EXPECT_EQ(install.ReadFile("domain.cfg"), original);
        EXPECT_EQ(backup.Folder(), "");
        EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
    }
}

// The server rewrote the file just as the change was to be saved: the
// change is made again on the server's text, and what is kept is that
// text, which is what the save replaced.
// So with a lease on the file read, and without one.
TEST_F(RunBackupTest, KeepsWhatTheSaveReplacedWhenTheServerWroteFirst)
{
    const std::string serverText = test::DomainFile("  <domain/>\r\n  <!-- the server's -->\r\n");
    for (const bool leasesRefused : {false, true}) {
        SCOPED_TRACE(leasesRefused ? "leases refused" : "leases granted");
        install.WriteFile("domain.cfg", original);
        std::filesystem::remove_all(install.PathOf("bootwell-backup"));
        test::RunningServer server(install.PathOf("domain.cfg"), [&](const std::string&) { return serverText; });
        if (leasesRefused) {
            server.RefuseLeases();
        }
        RunBackup backup(install.Dir(), Start);
        DomainTable domains(install.Dir(), backup);

        ASSERT_TRUE(domains.AddDomain(Domain("other.org"), primary).Saved);

        EXPECT_EQ(server.WritesMade(), 1);
        EXPECT_EQ(Kept(), serverText);
        ASSERT_EQ(backup.Entries().size(), 1U);
        EXPECT_EQ(backup.Entries()[0].Before, Sha256Hex(serverText));
        EXPECT_EQ(backup.Entries()[0].Written, std::vector<std::string>{Sha256Hex(install.ReadFile("domain.cfg"))});
    }
}

TEST_F(RunBackupTest, KeepsTheNewestTenRuns)
{
    for (std::time_t start = Start; start < Start + 12; ++start) {
        install.WriteFile("domain.cfg", original);
        RunBackup backup(install.Dir(), start);
        DomainTable domains(install.Dir(), backup);
        ASSERT_TRUE(domains.AddDomain(Domain("other.org"), primary).Saved);
    }

    const std::vector<std::string> runs = test::KeptRuns(install.Dir());
    ASSERT_EQ(runs.size(), BackupHistory::RunsKept);
    const std::string root = BackupHistory(install.Dir()).Root();
    EXPECT_EQ(runs.front(), PathIn(root, BackupHistory::StampOf(Start + 2)));
    EXPECT_EQ(runs.back(), PathIn(root, BackupHistory::StampOf(Start + 11)));
    // Nothing is left of the runs pruned.
    EXPECT_EQ(test::FilesIn(install.PathOf("bootwell-backup")).size(), BackupHistory::RunsKept);
}

}  // namespace
}  // namespace bootwell
