#include "store/backups/RunUndo.h"

#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/BackupManifest.h"
#include "store/backups/RunBackup.h"
#include "store/digest/Digest.h"
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "tests/support/ExpectedReport.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/RunningServer.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::FailingFileSystem;
using Call = FailingFileSystem::Call;
using Error = FailingFileSystem::Error;

constexpr std::time_t Start = 1700000000;

// The two tables' texts, by file name.
using Files = std::map<std::string, std::string>;

class RunUndoTest : public ::testing::Test {
protected:
    RunUndoTest()
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
    }

    Files Now() const
    {
        return {{"domain.cfg", install.ReadFile("domain.cfg")}, {"userauth.cfg", install.ReadFile("userauth.cfg")}};
    }

    // A run that adds the domain and a mailbox in it, as a Setup run does.
    void RunAdding(std::string_view domain, std::string_view mailbox, std::time_t start)
    {
        RunBackup backup(install.Dir(), start);
        DomainTable domains(install.Dir(), backup);
        DomainRecord record{};
        record.domain.Assign(domain);
        ASSERT_TRUE(domains.AddDomain(record, primary).Saved);
        MailboxTable mailboxes(install.Dir(), primary, backup);
        MailboxRecord box{};
        box.name.Assign(mailbox);
        box.domain.Assign(domain);
        box.password.Assign("secret");
        ASSERT_EQ(mailboxes.AddMailbox(box, start).Outcome, AddMailboxOutcome::Added);
        ASSERT_TRUE(domains.ChargeDomain(domain, 0).Saved);
    }

    std::string RunPath(std::string_view name) const { return PathIn(BackupHistory(install.Dir()).Root(), name); }

    ScratchFolder install;
    const PrimaryDomain primary{"example.com"};
};

TEST_F(RunUndoTest, RestoresTheFilesByteForByteThenTheRunBefore)
{
    const Files original = Now();
    RunAdding("one.org", "first", Start);
    const Files afterFirst = Now();
    RunAdding("two.org", "second", Start + 60);

    UndoOutcome undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(undo.Folder, RunPath("20231114-221420"));
    EXPECT_EQ(undo.Restored, (std::vector<std::string>{"domain.cfg", "userauth.cfg"}));
    EXPECT_FALSE(undo.Leftover);
    EXPECT_EQ(Now(), afterFirst);
    EXPECT_EQ(test::KeptRuns(install.Dir()).size(), 1U);

    undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(Now(), original);
    // Only the record of the runs taken back stays.
    EXPECT_EQ(test::FilesIn(BackupHistory(install.Dir()).Root()), std::set<std::string>{"undone.txt"});

    undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::NothingKept);
    EXPECT_EQ(undo.Folder, BackupHistory(install.Dir()).Root());
    EXPECT_EQ(Now(), original);
}

// Twelve runs within one second, the clock held still: undo takes back the
// twelfth, the newest, not one whose name a pruned run had.
TEST_F(RunUndoTest, TakesBackTheNewestOfManyRunsWithinOneSecond)
{
    for (int run = 1; run <= 12; ++run) {
        RunAdding("d" + std::to_string(run) + ".org", "box" + std::to_string(run), Start);
    }
    const std::string twelfth = Now().at("domain.cfg");

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Folder, RunPath("20231114-221320-12"));
    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(install.ReadFile("domain.cfg").find("d12.org"), std::string::npos);
    EXPECT_NE(install.ReadFile("domain.cfg").find("d11.org"), std::string::npos);
    EXPECT_NE(twelfth, install.ReadFile("domain.cfg"));
}

TEST_F(RunUndoTest, FileChangedSinceTheRunRefusesAndRestoresNothing)
{
    RunAdding("one.org", "first", Start);
    // The server adds a mailbox of its own afterwards.
    const std::string serverUsers =
        test::Replaced(install.ReadFile("userauth.cfg"), "</user>", "<item><name>postmaster</name></item>\r\n</user>");
    install.WriteFile("userauth.cfg", serverUsers);
    const Files before = Now();

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Result, UndoResult::FilesChanged);
    EXPECT_EQ(undo.Files, std::vector<std::string>{"userauth.cfg"});
    EXPECT_EQ(undo.Restored, std::vector<std::string>{});
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(test::KeptRuns(install.Dir()).size(), 1U);
}

// A file that is gone is put back from what the run kept of it.
TEST_F(RunUndoTest, PutsBackAFileThatIsMissing)
{
    const Files original = Now();
    RunAdding("one.org", "first", Start);
    std::filesystem::remove(install.PathOf("domain.cfg"));

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(Now(), original);
}

TEST_F(RunUndoTest, DamagedBackupRestoresNothing)
{
    RunAdding("one.org", "first", Start);
    const Files before = Now();
    const std::string manifest = "bootwell-backup/20231114-221320/manifest.txt";
    const std::string heading = "# file, SHA-256 of its text before the run, SHA-256 of what the run wrote\n";
    const std::string digests = " " + Sha256Hex(test::EmptyDomainFile()) + " " + Sha256Hex(before.at("domain.cfg"));

    install.WriteFile("bootwell-backup/20231114-221320/userauth.cfg", "not the file that was");
    UndoOutcome undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::BackupDamaged);
    EXPECT_EQ(undo.Files, std::vector<std::string>{"userauth.cfg"});
    EXPECT_EQ(Now(), before);

    // A manifest that names a file undo does not keep, however it got there.
    for (const std::string& lines :
         {"language.ini" + digests, std::string("domain.cfg 12 34"), "../domain.cfg" + digests}) {
        install.WriteFile(manifest, heading + lines + "\n");
        undo = UndoLastRun(install.Dir());
        EXPECT_EQ(undo.Result, UndoResult::BackupDamaged) << lines;
        EXPECT_EQ(undo.Files, std::vector<std::string>{}) << lines;
        EXPECT_EQ(undo.Folder, RunPath("20231114-221320"));
        EXPECT_EQ(Now(), before);
    }
}

// A folder without a manifest of the wizard's is no run: undo passes over
// it, and says so, and touches nothing in it.
TEST_F(RunUndoTest, PassesOverWhatIsNoRun)
{
    const Files original = Now();
    RunAdding("one.org", "first", Start);
    install.WriteFile("bootwell-backup/20231114-221330/domain.cfg", "the administrator's");
    install.WriteFile("bootwell-backup/20231114-221340", "a file");

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(undo.Folder, RunPath("20231114-221320"));
    EXPECT_EQ(undo.PassedOver, (std::vector<std::string>{RunPath("20231114-221330"), RunPath("20231114-221340")}));
    EXPECT_EQ(Now(), original);
    EXPECT_EQ(install.ReadFile("bootwell-backup/20231114-221330/domain.cfg"), "the administrator's");
    EXPECT_EQ(install.ReadFile("bootwell-backup/20231114-221340"), "a file");
}

// All or nothing: where one file cannot be replaced (read-only, on a
// read-only file system), nothing is restored, and the system's reason
// is given.
TEST_F(RunUndoTest, FileThatCannotBeReplacedRestoresNothing)
{
    RunAdding("one.org", "first", Start);
    const Files before = Now();
    const struct {
        const char* what;
        Error error;
        FileError reason;
    } cases[] = {
        {"a read-only file", Error::AccessDenied, FileError::AccessDenied},
        {"a read-only file system", Error::ReadOnly, FileError::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UndoOutcome undo;
        {
            FailingFileSystem files;
            files.FailAt(Call::OpenForWriting, install.PathOf("userauth.cfg"), c.error);
            undo = UndoLastRun(install.Dir());
        }
        EXPECT_EQ(undo.Result, UndoResult::NotReplaceable);
        EXPECT_EQ(undo.Failed.File, "userauth.cfg");
        EXPECT_EQ(undo.Failed.Problem.Error, c.reason);
        EXPECT_EQ(undo.Restored, std::vector<std::string>{});
        EXPECT_EQ(Now(), before);
        EXPECT_EQ(test::KeptRuns(install.Dir()).size(), 1U);
    }
}

// The file as it is now is digested as it is read, refused as a whole-file
// read refuses it: one that cannot be read to its end, or that holds a NUL
// byte, is no file to judge, and nothing is restored.
TEST_F(RunUndoTest, FileThatCannotBeReadToItsEndRestoresNothing)
{
    RunAdding("one.org", "first", Start);
    const std::string users = install.PathOf("userauth.cfg");
    const struct {
        const char* what;
        std::function<void(FailingFileSystem&)> spoil;
        FileError reason;
    } cases[] = {
        {"a read that fails half-way",
         [&](FailingFileSystem& files) { files.FailAt(Call::Read, users, Error::IoError); }, FileError::Other},
        {"a NUL byte", [&](FailingFileSystem&) { install.WriteFile("userauth.cfg", Now().at("userauth.cfg") + '\0'); },
         FileError::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UndoOutcome undo;
        Files before;
        {
            FailingFileSystem files;
            c.spoil(files);
            before = Now();
            undo = UndoLastRun(install.Dir());
        }
        EXPECT_EQ(undo.Result, UndoResult::NotReplaceable);
        EXPECT_EQ(undo.Failed.File, "userauth.cfg");
        EXPECT_EQ(undo.Failed.Problem.Error, c.reason);
        EXPECT_EQ(undo.Restored, std::vector<std::string>{});
        EXPECT_EQ(Now(), before);
    }
}

// Every file is put beside its target before the first takes its place;
// where that fails, nothing is restored, and nothing is left beside them.
TEST_F(RunUndoTest, FileThatCannotBePutBesideItsTargetRestoresNothing)
{
    RunAdding("one.org", "first", Start);
    const Files before = Now();
    const std::string beside = test::TemporaryPrefixOf(install.PathOf("userauth.cfg"));
    const struct {
        const char* what;
        std::function<void(FailingFileSystem&)> spoil;
        FileError reason;
    } cases[] = {
        {"no link, and no room for a copy",
         [&](FailingFileSystem& files) {
             files.FailUnder(Call::Link, beside, Error::CrossDevice);
             files.FailUnder(Call::Write, beside, Error::DiskFull);
         },
         FileError::DiskFull},
        {"no link, and no copy may be made",
         [&](FailingFileSystem& files) {
             files.FailUnder(Call::Link, beside, Error::CrossDevice);
             files.FailUnder(Call::Create, beside, Error::AccessDenied);
         },
         FileError::AccessDenied},
        {"a link the system refuses for another reason",
         [&](FailingFileSystem& files) { files.FailUnder(Call::Link, beside, Error::IoError); }, FileError::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UndoOutcome undo;
        {
            FailingFileSystem files;
            c.spoil(files);
            undo = UndoLastRun(install.Dir());
        }
        EXPECT_EQ(undo.Result, UndoResult::NotReplaceable);
        EXPECT_EQ(undo.Failed.File, "userauth.cfg");
        EXPECT_EQ(undo.Failed.Problem.Error, c.reason);
        EXPECT_EQ(undo.Restored, std::vector<std::string>{});
        EXPECT_EQ(Now(), before);
        EXPECT_EQ(test::FilesIn(install.Dir()),
                  (std::set<std::string>{"bootwell-backup", "domain.cfg", "userauth.cfg"}));
        EXPECT_EQ(test::KeptRuns(install.Dir()).size(), 1U);
    }
    EXPECT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
}

// Where no link can be made beside a file (the kept file on another file
// system or volume), a copy of it is put back instead, with the rights of
// the file it replaces, or the kept file's where that file is missing.
TEST_F(RunUndoTest, WhereNoLinkCanBeMadeACopyIsPutBack)
{
    const Files original = Now();
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "userauth.cfg is missing" : "both files are there");
        RunAdding("one.org", "first", Start);
        if (missing) {
            std::filesystem::remove(install.PathOf("userauth.cfg"));
        }
        UndoOutcome undo;
        {
            FailingFileSystem files;
            for (const char* file : {"domain.cfg", "userauth.cfg"}) {
                files.FailUnder(Call::Link, test::TemporaryPrefixOf(install.PathOf(file)), Error::CrossDevice);
            }
            undo = UndoLastRun(install.Dir());
        }
        EXPECT_EQ(undo.Result, UndoResult::Restored);
        EXPECT_EQ(undo.Restored, (std::vector<std::string>{"domain.cfg", "userauth.cfg"}));
        EXPECT_EQ(Now(), original);
        EXPECT_EQ(test::FilesIn(install.Dir()),
                  (std::set<std::string>{"bootwell-backup", "domain.cfg", "userauth.cfg"}));
        EXPECT_EQ(test::KeptRuns(install.Dir()).size(), 0U);
    }
}

// What wizards killed half-way left is removed, and no longer named: a
// save's file beside a server file, a manifest begun in a run's folder, a
// run's folder that never had one. What is no wizard's stays.
TEST_F(RunUndoTest, RemovesWhatKilledWizardsLeftAndNamesItNot)
{
    const Files original = Now();
    RunAdding("one.org", "first", Start);
    // No process has so large a number.
    const std::string gone = "4000000000";
    install.WriteFile(".userauth.cfg." + gone + ".17.tmp", "a killed save's text");
    install.WriteFile(".domain.cfg." + gone + ".3.bak", "a killed save's old text");
    install.WriteFile("bootwell-backup/20231114-221320/.manifest.txt.99.tmp", "a manifest cut off");
    install.WriteFile("bootwell-backup/20231114-221330/.manifest.txt.12.tmp", "a first manifest cut off");
    install.WriteFile("bootwell-backup/20231114-221340/notes.txt", "the administrator's");
    install.WriteFile(".userauth.cfg.notes", "the administrator's");

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(undo.PassedOver, std::vector<std::string>{RunPath("20231114-221340")});
    EXPECT_EQ(Now(), original);
    EXPECT_EQ(test::FilesIn(install.Dir()),
              (std::set<std::string>{".userauth.cfg.notes", "bootwell-backup", "domain.cfg", "userauth.cfg"}));
    EXPECT_EQ(test::FilesIn(install.PathOf("bootwell-backup")),
              (std::set<std::string>{"20231114-221340", "undone.txt"}));
}

TEST_F(RunUndoTest, BackupsThatCannotBeReadAreSaidToBeSo)
{
    RunAdding("one.org", "first", Start);
    FailingFileSystem files;
    files.FailAt(Call::OpenForReading, BackupHistory(install.Dir()).Root(), Error::AccessDenied);

    const UndoOutcome undo = UndoLastRun(install.Dir());

    EXPECT_EQ(undo.Result, UndoResult::Unreadable);
    EXPECT_EQ(undo.Failed.Problem.Error, FileError::AccessDenied);
}

// A restore that fails half-way says which files were restored and which
// not, and a second try finishes it, passing over the ones restored.
TEST_F(RunUndoTest, RestoreThatFailsHalfWayIsFinishedByTheNextTry)
{
    const Files original = Now();
    RunAdding("one.org", "first", Start);

    UndoOutcome undo;
    {
        FailingFileSystem files;
        files.FailAt(Call::Rename, install.PathOf("userauth.cfg"), Error::IoError);
        undo = UndoLastRun(install.Dir());
    }

    EXPECT_EQ(undo.Result, UndoResult::RestoreFailed);
    EXPECT_EQ(undo.Restored, std::vector<std::string>{"domain.cfg"});
    EXPECT_EQ(undo.NotRestored, std::vector<std::string>{"userauth.cfg"});
    EXPECT_EQ(undo.Failed.File, "userauth.cfg");
    EXPECT_EQ(undo.Failed.Problem.Error, FileError::Other);
    EXPECT_EQ(install.ReadFile("domain.cfg"), original.at("domain.cfg"));

    undo = UndoLastRun(install.Dir());
    EXPECT_EQ(undo.Result, UndoResult::Restored);
    EXPECT_EQ(undo.Restored, std::vector<std::string>{"userauth.cfg"});
    EXPECT_EQ(Now(), original);
    EXPECT_EQ(test::KeptRuns(install.Dir()), std::vector<std::string>{});
}

// The server writes a file while undo restores the one before it: the
// server's text stays.
TEST_F(RunUndoTest, FileWrittenDuringTheRestoreIsLeftAsTheServerWroteIt)
{
    RunAdding("one.org", "first", Start);
    const std::string serverText = test::EmptyUserFile() + "<!-- the server's -->\r\n";
    UndoOutcome undo;
    {
        FailingFileSystem files;
        files.OnCall(Call::Rename, install.PathOf("domain.cfg"),
                     [&] { test::WriteBeside([&] { install.WriteFile("userauth.cfg", serverText); }); });
        undo = UndoLastRun(install.Dir());
    }

    EXPECT_EQ(undo.Result, UndoResult::RestoreFailed);
    EXPECT_EQ(undo.Failed.File, "userauth.cfg");
    EXPECT_FALSE(undo.Failed.Problem);
    EXPECT_EQ(undo.Restored, std::vector<std::string>{"domain.cfg"});
    EXPECT_EQ(install.ReadFile("userauth.cfg"), serverText);
}

// A writer that opens a file in place between undo's look at it and the
// first file put back: undo must learn of it whether the system leased it
// the file (the lease breaks) or not (the file is read again), and restore
// only where the file still holds what it held when undo looked.
TEST_F(RunUndoTest, FileWrittenInPlaceBeforeTheRestoreIsToldWithOrWithoutALease)
{
    struct Case {
        const char* what;
        bool leaseRefused;
        bool bytesChanged;
        UndoResult result;
    };
    const Case cases[] = {
        {"lease granted, opened for writing, nothing written", false, false, UndoResult::Restored},
        {"lease granted, other bytes written", false, true, UndoResult::FilesChanged},
        {"lease refused, opened for writing, nothing written", true, false, UndoResult::Restored},
        {"lease refused, other bytes written", true, true, UndoResult::FilesChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        const Files original = Now();
        RunAdding("one.org", "first", Start);
        // The same length, so that only the bytes can tell.
        std::string serverText = install.ReadFile("userauth.cfg");
        serverText.replace(serverText.find("first"), 5, "FIRST");
        const auto write = [&] {
            if (c.bytesChanged) {
                install.WriteFile("userauth.cfg", serverText);
                return;
            }
            // Opened to be written at its end, and closed: nothing changes.
            std::ofstream opened(install.PathOf("userauth.cfg"), std::ios::binary | std::ios::app);
            EXPECT_TRUE(opened.is_open());
        };

        UndoOutcome undo;
        {
            FailingFileSystem files;
            if (c.leaseRefused) {
                files.FailAt(Call::Lease, install.PathOf("userauth.cfg"), Error::SharingViolation);
            }
            // The first open reads the file, the second proves it replaceable.
            int opens = 0;
            files.OnCall(Call::OpenForReading, install.PathOf("userauth.cfg"), [&] {
                if (++opens == 2) {
                    test::WriteBeside(write);
                }
            });
            undo = UndoLastRun(install.Dir());
        }

        EXPECT_EQ(undo.Result, c.result);
        if (c.bytesChanged) {
            EXPECT_EQ(undo.Files, std::vector<std::string>{"userauth.cfg"});
            EXPECT_EQ(install.ReadFile("userauth.cfg"), serverText);
            EXPECT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::FilesChanged);
            std::filesystem::remove_all(BackupHistory(install.Dir()).Root());
        } else {
            EXPECT_EQ(Now(), original);
        }
    }
}

}  // namespace
}  // namespace bootwell
