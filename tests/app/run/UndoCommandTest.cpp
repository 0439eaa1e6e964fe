/*
 * Tests the undo command end to end against a scratch installation. Each test first makes a setup
 * run that rewrites domain.cfg, userauth.cfg and system.cfg and keeps their earlier texts in a
 * backup folder. It then calls the undo command and checks the exit code, the text on each stream,
 * the three files, and which runs stay kept. A failing file system, active while in scope, injects
 * errors or side effects at chosen calls, so refusals, partial restores and held locks can be
 * checked. The exit codes seen are 0 for done, 1 for refused or failed, 2 for a bad name and 5 for
 * a run never kept.
 */
#include "app/run/UndoCommand.h"

#include "app/run/SetupRun.h"
#include "app/texts/DisplayTexts.h"
#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/BackupManifest.h"
#include "store/digest/Digest.h"
#include "store/files/ProcessCheck.h"
#include "store/tables/DomainTable.h"
#include "tests/support/CheckedForms.h"
#include "tests/support/ExpectedAccessFix.h"
#include "tests/support/ExpectedReport.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/HeldFolderLock.h"
#include "tests/support/RunningServer.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/SilentView.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bootwell {
namespace {

// Fixed clock for setup runs; BackupFolderOf derives each expected backup folder from it, and
// later runs add seconds (Start + 60) to get a folder of their own.
constexpr std::time_t Start = 1700000000;

// What one undo command produced: its return value and the whole text written to each of its two
// streams.
struct CommandResult {
    int ExitCode = 0;
    std::string Out;
    std::string Err;
};

// Rewinds first because the command leaves the position at the end of what it wrote, then reads
// char by char up to EOF.
std::string Contents(std::FILE* stream)
{
    std::rewind(stream);
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text += static_cast<char>(c);
    }
    return text;
}

class UndoCommandTest : public ::testing::Test {
protected:
    // Every test starts from the same three files: empty domain and user tables and a system file
    // with one smtp entry. The first setup run then has something to change in each of them.
    UndoCommandTest()
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        install.WriteFile("system.cfg", test::SystemFile({{"smtp", "", "0.0.0.0"}}));
    }

    // Snapshot of the three files by name, compared whole so one check covers every file at once.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
            files[file] = install.ReadFile(file);
        }
        return files;
    }

    // One complete setup run through a silent view; start fixes the backup folder's name, and a
    // different mailbox makes a later run change files again.
    SetupOutcome Run(std::time_t start = Start, const char* mailbox = "admin")
    {
        SetupEnvironment environment;
        environment.InstallDir = install.Dir();
        environment.HostAddress = "127.0.0.1";
        // Each run a process of its own, which starts from the file.
        environment.Primary = PrimaryDomain(DomainTable(install.Dir()).ReadPrimaryDomain());
        // The clock captures start by value, so every call within the run sees the same second.
        environment.Now = [start] { return start; };
        // Every service probe succeeds, so the run needs no server listening.
        environment.Probe = [](Service, std::string_view, int) { return ProbeResult::Success(); };
        const CheckedForm form = test::Checked({mailbox, "example.com", "secret", "secret", true});
        test::SilentView view;
        return SetupRun(environment, texts, view).Run(form);
    }

    // Runs the undo command with each stream on a temporary file that the unique_ptr closes; an
    // empty request names no run, so the newest kept run is taken back.
    CommandResult Undo(const UndoRequest& request = {}) const
    {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
        const int exitCode = RunUndoCommand(install.Dir(), texts, out.get(), err.get(), request);
        return {exitCode, Contents(out.get()), Contents(err.get())};
    }

    // Where a refused undo says the kept files are, and how to compare one.
    std::string KeptLine(const std::string& folder, const std::string& file) const
    {
        // Ends with a newline, so expected error texts can end with it directly.
        return "bootwell: the files as they were before that run are kept in " + folder + "; compare: diff -u " +
               PathIn(folder, file) + " " + install.PathOf(file) + "\n";
    }

    ScratchFolder install;
    // Declared after install because members are initialised in declaration order and this one
    // calls install.PathOf.
    DisplayTexts texts{install.PathOf("language/english.ini")};
};

TEST_F(UndoCommandTest, RestoresTheThreeFilesByteForByte)
{
    const std::map<std::string, std::string> before = Files();
    const SetupOutcome outcome = Run();
    const std::string folder = test::BackupFolderOf(install.Dir(), Start);
    ASSERT_EQ(outcome.BackupFolder, folder);
    // The first run changes all three files, so a backup exists for each.
    ASSERT_EQ(outcome.Changed.size(), 3U);
    ASSERT_NE(Files(), before);
    // The copies are the files as they were, named with the digests of
    // both their texts.
    const ParsedManifest manifest = ParseManifest(install.ReadFile("bootwell-backup/20231114-221320/manifest.txt"));
    ASSERT_EQ(manifest.Entries.size(), 3U);
    for (const BackupEntry& entry : manifest.Entries) {
        // The kept copy holds the file's text from before the run.
        EXPECT_EQ(install.ReadFile("bootwell-backup/20231114-221320/" + entry.File), before.at(entry.File));
        // Before is the digest of that earlier text, while Written.front() is the digest of what
        // the run left in the file, which undo later checks.
        EXPECT_EQ(entry.Before, Sha256Hex(before.at(entry.File)));
        EXPECT_EQ(entry.Written.front(), Sha256Hex(install.ReadFile(entry.File)));
    }

    const CommandResult undo = Undo();

    EXPECT_EQ(undo.ExitCode, 0);
    EXPECT_EQ(undo.Out, "Restored from " + folder +
                            ": domain.cfg, userauth.cfg, system.cfg\n"
                            "That backup is removed; another --undo takes back the run before it.\n");
    EXPECT_EQ(undo.Err, "");
    EXPECT_EQ(Files(), before);
    // A successful undo removes the backup folder, so no run stays kept.
    EXPECT_EQ(test::KeptRuns(install.Dir()), std::vector<std::string>{});

    const CommandResult again = Undo();
    // With nothing kept, a second undo fails with exit 1 and names the backup root.
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_EQ(again.Out, "");
    EXPECT_EQ(again.Err, "bootwell: nothing to take back: " + BackupHistory(install.Dir()).Root() + " keeps no run\n");
}

// A second run with the same input changes nothing and keeps nothing: undo
// still takes back the run that made the changes.
TEST_F(UndoCommandTest, RunThatChangedNothingIsNoRunToTakeBack)
{
    const std::map<std::string, std::string> before = Files();
    Run();
    // Same form, a minute later: every file already holds what the run would write.
    const SetupOutcome second = Run(Start + 60);

    EXPECT_EQ(second.BackupFolder, "");
    EXPECT_EQ(second.Changed.size(), 0U);
    // The report leaves out the backup section when nothing was kept.
    EXPECT_EQ(second.Report.find("Files before this run"), std::string::npos);
    EXPECT_EQ(test::KeptRuns(install.Dir()).size(), 1U);

    // The only kept run is still the first, so undo takes back exactly its changes.
    EXPECT_EQ(Undo().ExitCode, 0);
    EXPECT_EQ(Files(), before);
}

TEST_F(UndoCommandTest, AfterTheServerWroteAFileRefusesAndChangesNothing)
{
    Run();
    // The server counts a mailbox of its own making.
    install.WriteFile("domain.cfg",
                      test::Replaced(install.ReadFile("domain.cfg"), "<usedmailboxtotal>1<", "<usedmailboxtotal>2<"));
    // What is on disk now, which a refused undo must leave as it is.
    const std::map<std::string, std::string> written = Files();

    const CommandResult undo = Undo();

    EXPECT_EQ(undo.ExitCode, 1);
    EXPECT_EQ(undo.Out, "");
    const std::string folder = test::BackupFolderOf(install.Dir(), Start);
    // Refused because domain.cfg no longer matches the digest the run recorded. The kept copy is
    // pointed to with a diff command.
    EXPECT_EQ(undo.Err, "bootwell: nothing restored: changed since the run of " + folder +
                            ": domain.cfg\n"
                            "bootwell: the files as they were before that run are kept in " +
                            folder + "; compare: diff -u " + PathIn(folder, "domain.cfg") + " " +
                            install.PathOf("domain.cfg") + "\n");
    // The other two files still match what the run wrote, yet they are not restored either.
    EXPECT_EQ(Files(), written);
    EXPECT_EQ(test::KeptRuns(install.Dir()).size(), 1U);
}

// A restore that fails after it put files back says which, why, and what
// the next --undo will do, which then does just that.
TEST_F(UndoCommandTest, SaysWhyARestoreFailedAndWhatTheNextUndoDoes)
{
    const std::map<std::string, std::string> original = Files();
    // A system file text other than the one the run wrote, taken as a write by another program.
    const std::string serverText = test::SystemFile({{"smtp", "", "0.0.0.0"}}, "1", "its own");
    const std::string folder = test::BackupFolderOf(install.Dir(), Start);
    // The message the failing file system's I/O error code turns into, as the command prints it.
    const std::string io =
        FileProblem(FileError::Other, test::FailingFileSystem::CodeOf(test::FailingFileSystem::Error::IoError))
            .SystemMessage();
    // Each case gives a description, how the file system is spoiled, the error text expected, and
    // what the next undo then returns.
    const struct {
        const char* what;
        std::function<void(test::FailingFileSystem&)> spoil;
        std::string said;
        CommandResult next;
    } cases[] = {
        {"the system refuses the last rename",
         [&](test::FailingFileSystem& files) {
             // Only the rename that puts system.cfg back fails. The two files restored before it
             // stay restored, and the next undo restores just system.cfg.
             files.FailAt(test::FailingFileSystem::Call::Rename, install.PathOf("system.cfg"),
                          test::FailingFileSystem::Error::IoError);
         },
         "bootwell: not restored: system.cfg: " + io + ".\nbootwell: " + folder +
             " keeps what is still to be restored; --undo tries again\n" + KeptLine(folder, "system.cfg"),
         {0,
          "Restored from " + folder +
              ": system.cfg\nThat backup is removed; another --undo takes back the run "
              "before it.\n",
          ""}},
        {"another program writes the last file meanwhile",
         [&](test::FailingFileSystem& files) {
             // When userauth.cfg is renamed into place, system.cfg is written beside it, so
             // system.cfg has changed before its turn. The next undo then refuses it as changed.
             files.OnCall(test::FailingFileSystem::Call::Rename, install.PathOf("userauth.cfg"),
                          [&] { test::WriteBeside([&] { install.WriteFile("system.cfg", serverText); }); });
         },
         "bootwell: not restored: system.cfg: written by another program while it was being restored.\nbootwell: " +
             folder +
             " keeps system.cfg as it was before that run; --undo takes back nothing more while the file holds what "
             "the other program wrote\n" +
             KeptLine(folder, "system.cfg"),
         {1, "",
          "bootwell: nothing restored: changed since the run of " + folder + ": system.cfg\n" +
              KeptLine(folder, "system.cfg")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the original files and a fresh run.
        for (const auto& [file, text] : original) {
            install.WriteFile(file, text);
        }
        Run();
        CommandResult undo;
        {
            // The spoiled file system is active only in this block, so the follow-up undo below
            // runs on the real one.
            test::FailingFileSystem files;
            c.spoil(files);
            undo = Undo();
        }

        EXPECT_EQ(undo.ExitCode, 1);
        // In both cases the files are restored in the order domain.cfg, userauth.cfg, system.cfg,
        // and the first two make it.
        EXPECT_EQ(undo.Out, "Restored from " + folder + ": domain.cfg, userauth.cfg\n");
        EXPECT_EQ(undo.Err, c.said);
        const CommandResult next = Undo();
        EXPECT_EQ(next.ExitCode, c.next.ExitCode);
        EXPECT_EQ(next.Out, c.next.Out);
        EXPECT_EQ(next.Err, c.next.Err);
        // Removing the backup root lets the next case's run take the same folder name again.
        std::filesystem::remove_all(install.PathOf("bootwell-backup"));
    }
}

// Another run or undo that holds the installation is waited for a few
// seconds (no time passes here), then named; nothing is restored.
TEST_F(UndoCommandTest, InstallationHeldByAnotherIsNamedAndNothingIsRestored)
{
    Run();
    const std::map<std::string, std::string> written = Files();
    CommandResult undo;
    int pauses = 0;
    {
        // The lock is held by this test's own process, on a path under the backup root.
        const test::HeldFolderLock other(install.PathOf("bootwell-backup/any"));
        // Used only to count the waits the command makes; they pass no real time.
        const test::FailingFileSystem files;
        undo = Undo();
        // Read before files goes out of scope at the end of the block.
        pauses = files.Pauses();
    }

    EXPECT_EQ(undo.ExitCode, 1);
    EXPECT_EQ(undo.Out, "");
    // The holder as found: this test's own program, which is no bootwell.
    const std::string held = "bootwell: " + WithoutTrailingSeparators(install.Dir()) + " is held by ";
    EXPECT_TRUE(undo.Err.starts_with(held)) << undo.Err;
    // The holder is named by the current process's id.
    EXPECT_NE(undo.Err.find("pid " + std::to_string(CurrentProcessId())), std::string::npos) << undo.Err;
    EXPECT_TRUE(undo.Err.ends_with("; nothing was changed. Try again once it has ended.\n")) << undo.Err;
    // At least one pause shows the command waited before giving up.
    EXPECT_GT(pauses, 0);
    EXPECT_EQ(Files(), written);
    EXPECT_EQ(test::KeptRuns(install.Dir()).size(), 1U);
}

// What undo says where it restores nothing: the system's reason, and the
// folders it passed over.
TEST_F(UndoCommandTest, SaysWhyNothingWasRestored)
{
    Run();
    const std::string folder = test::BackupFolderOf(install.Dir(), Start);
    // A folder under the backup root with no manifest, named for a later second than the run. Undo
    // passes over it, says so, and still finds the run.
    install.WriteFile("bootwell-backup/20231114-221330/notes.txt", "the administrator's");
    const std::map<std::string, std::string> written = Files();
    CommandResult undo;
    {
        test::FailingFileSystem files;
        // Opening userauth.cfg for writing fails as read-only.
        files.FailAt(test::FailingFileSystem::Call::OpenForWriting, install.PathOf("userauth.cfg"),
                     test::FailingFileSystem::Error::ReadOnly);
        undo = Undo();
    }
    EXPECT_EQ(undo.ExitCode, 1);
    EXPECT_EQ(undo.Out, "");
    // The passed-over line comes first, then the reason. domain.cfg, which comes earlier in the
    // order, is not put back either.
    EXPECT_EQ(undo.Err, "bootwell: passed over " + test::BackupFolderOf(install.Dir(), Start + 10) +
                            ": no run of bootwell (it holds no manifest of bootwell's)\n"
                            "bootwell: nothing restored: userauth.cfg: " +
                            FileProblem(FileError::Other,
                                        test::FailingFileSystem::CodeOf(test::FailingFileSystem::Error::ReadOnly))
                                .SystemMessage() +
                            ".\n" + KeptLine(folder, "userauth.cfg"));
    EXPECT_EQ(Files(), written);

    {
        test::FailingFileSystem files;
        // Listing the backup root is denied, so no run can be found at all.
        files.FailAt(test::FailingFileSystem::Call::ListFolder, BackupHistory(install.Dir()).Root(),
                     test::FailingFileSystem::Error::AccessDenied);
        undo = Undo();
    }
    // Denied, it names whom to run as.
    const std::string root = BackupHistory(install.Dir()).Root();
    EXPECT_EQ(undo.ExitCode, 1);
    // An access failure adds the fix that names whom to run as.
    EXPECT_EQ(undo.Err, "bootwell: cannot read " + root + ": " +
                            FileProblem(FileError::AccessDenied,
                                        test::FailingFileSystem::CodeOf(test::FailingFileSystem::Error::AccessDenied))
                                .SystemMessage() +
                            ". " + test::ExpectedAccessFix("bootwell-backup", root) + "\n");
    EXPECT_EQ(Files(), written);

    {
        test::FailingFileSystem files;
        files.FailAt(test::FailingFileSystem::Call::OpenForWriting, install.PathOf("userauth.cfg"),
                     test::FailingFileSystem::Error::AccessDenied);
        undo = Undo();
    }
    EXPECT_EQ(undo.ExitCode, 1);
    // ends_with is used because the passed-over line still comes first.
    EXPECT_TRUE(undo.Err.ends_with("bootwell: nothing restored: userauth.cfg: permission denied. " +
                                   test::ExpectedAccessFix("userauth.cfg", install.PathOf("userauth.cfg")) + "\n" +
                                   KeptLine(folder, "userauth.cfg")))
        << undo.Err;
    EXPECT_EQ(Files(), written);
}

// A script names the run it means, as the report and --json give it:
// only the newest standing is taken back, one taken back before is done
// (exit 0, nothing more taken back), and one never kept has a code of its
// own.
TEST_F(UndoCommandTest, RunNamedIsTakenBackOnceAndOnlyWhenNewest)
{
    const std::map<std::string, std::string> original = Files();
    Run(Start);
    const std::map<std::string, std::string> afterFirst = Files();
    // A different mailbox makes the second run change userauth.cfg and domain.cfg, so it keeps a
    // folder of its own.
    Run(Start + 60, "second");
    const std::map<std::string, std::string> afterSecond = Files();
    const std::string first = test::BackupFolderOf(install.Dir(), Start);
    const std::string second = test::BackupFolderOf(install.Dir(), Start + 60);
    const std::string firstName = NameOf(first);
    const std::string secondName = NameOf(second);
    ASSERT_NE(afterFirst, afterSecond);

    // The steps run in order on the same installation, and each one depends on what the steps
    // before it took back.
    const struct {
        std::string given;
        int exitCode;
        std::string out;
        std::string err;
        std::map<std::string, std::string> files;
    } steps[] = {
        {firstName, 1, "",
         "bootwell: nothing restored: " + first + " is not the newest run kept; " + second +
             " is, to be taken back first\n",
         afterSecond},
        {second, 0,
         "Restored from " + second +
             ": userauth.cfg, domain.cfg\nThat backup is removed; another --undo takes back the run before it.\n",
         "", afterFirst},
        {secondName, 0, "Nothing to restore: the run of " + second + " was taken back before.\n", "", afterFirst},
        {"20991231-235959", 5, "",
         "bootwell: nothing restored: no run " + PathIn(BackupHistory(install.Dir()).Root(), "20991231-235959") +
             " is kept, and none of that name was taken back\n",
         afterFirst},
        {firstName, 0,
         "Restored from " + first +
             ": domain.cfg, userauth.cfg, system.cfg\nThat backup is removed; another --undo takes back the run "
             "before it.\n",
         "", original},
        {second, 0, "Nothing to restore: the run of " + second + " was taken back before.\n", "", original},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.given);
        // The false asks for plain text rather than JSON.
        const CommandResult undo = Undo({step.given, false});
        EXPECT_EQ(undo.ExitCode, step.exitCode);
        EXPECT_EQ(undo.Out, step.out);
        EXPECT_EQ(undo.Err, step.err);
        EXPECT_EQ(Files(), step.files);
    }
}

// A name that is no run's, or a path outside this installation's backups,
// is refused before anything is read: it could lead anywhere.
TEST_F(UndoCommandTest, NameThatIsNoRunsIsRefusedUnread)
{
    Run();
    const std::map<std::string, std::string> written = Files();
    const std::string name = NameOf(test::BackupFolderOf(install.Dir(), Start));
    // Parent references, paths outside this installation's backups, a trailing .., a suffix and a
    // bare word are each refused.
    for (const std::string& given : {std::string(".."), std::string("../") + name, "bootwell-backup/" + name,
                                     "/tmp/bootwell-backup/" + name, name + "/..", name + "-1", std::string("x")}) {
        SCOPED_TRACE(given);
        const CommandResult undo = Undo({given, false});
        // Exit 2 and the same message for each, with nothing changed.
        EXPECT_EQ(undo.ExitCode, 2);
        EXPECT_EQ(undo.Err, "bootwell: --undo '" + given +
                                "': no run's name; give its folder's name in bootwell-backup, such as "
                                "20261214-093015\n");
        EXPECT_EQ(Files(), written);
    }
}

// A run made after an undo within the same second does not take the name
// of the run taken back, which a script may still name.
TEST_F(UndoCommandTest, NewRunNeverTakesTheNameOfOneTakenBack)
{
    Run(Start);
    const std::string first = test::BackupFolderOf(install.Dir(), Start);
    // The first run is taken back and its folder removed.
    ASSERT_EQ(Undo().ExitCode, 0);
    // A second run in the very same second.
    Run(Start);
    // It gets the name with -2 added rather than the name of the run taken back.
    EXPECT_EQ(test::KeptRuns(install.Dir()), std::vector<std::string>{first + "-2"});
    const CommandResult again = Undo({NameOf(first), false});
    EXPECT_EQ(again.ExitCode, 0);
    // The earlier name still reads as taken back, not as the new run.
    EXPECT_EQ(again.Out, "Nothing to restore: the run of " + first + " was taken back before.\n");
}

// A full disk that keeps undo from recording the run it took back keeps the
// run's folder too: a script that tries again finds the run, with all its
// files back, restores nothing more and records it then.
TEST_F(UndoCommandTest, RunThatCouldNotBeRecordedIsFoundAgainByItsName)
{
    const std::map<std::string, std::string> original = Files();
    Run();
    const std::string folder = test::BackupFolderOf(install.Dir(), Start);
    CommandResult undo;
    {
        test::FailingFileSystem files;
        // Every write under the backup root fails as disk full, so undo cannot record what it took
        // back.
        files.FailUnder(test::FailingFileSystem::Call::Write, BackupHistory(install.Dir()).Root(),
                        test::FailingFileSystem::Error::DiskFull);
        undo = Undo({NameOf(folder), false});
    }
    // The three files were put back, so the command still succeeds. The error only says the folder
    // stays.
    EXPECT_EQ(undo.ExitCode, 0);
    EXPECT_EQ(undo.Out, "Restored from " + folder + ": domain.cfg, userauth.cfg, system.cfg\n");
    EXPECT_TRUE(undo.Err.starts_with("bootwell: " + folder + " could not be removed: ")) << undo.Err;
    EXPECT_EQ(Files(), original);
    // The run's folder is still kept.
    EXPECT_EQ(test::KeptRuns(install.Dir()), std::vector<std::string>{folder});

    const CommandResult again = Undo({NameOf(folder), false});
    EXPECT_EQ(again.ExitCode, 0);
    // The kept run is found again with every file already back, so nothing more is restored. This
    // time the undo is recorded.
    EXPECT_TRUE(again.Out.starts_with("Nothing to restore from " + folder)) << again.Out;
    EXPECT_EQ(Files(), original);
    // Once recorded, the name reads as taken back before.
    EXPECT_EQ(Undo({NameOf(folder), false}).Out,
              "Nothing to restore: the run of " + folder + " was taken back before.\n");
}

// --undo --json: what was restored, by name, for a script.
TEST_F(UndoCommandTest, JsonSaysWhatWasRestored)
{
    Run();
    const std::string folder = test::BackupFolderOf(install.Dir(), Start);
    // Both cases name the same run in order: the first takes it back, the second finds it already
    // undone with an empty restored list.
    const struct {
        const char* what;
        std::string result;
        std::vector<std::string> restored;
        int exitCode;
    } cases[] = {
        {"the run taken back", "restored", {"domain.cfg", "userauth.cfg", "system.cfg"}, 0},
        {"the same again", "already-undone", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The true asks for JSON.
        const CommandResult undo = Undo({NameOf(folder), true});
        EXPECT_EQ(undo.ExitCode, c.exitCode);
        EXPECT_EQ(undo.Err, "");
        // The whole of the output must parse as one JSON document.
        const nlohmann::json json = nlohmann::json::parse(undo.Out);
        EXPECT_EQ(json.at("result"), c.result);
        EXPECT_EQ(json.at("run"), NameOf(folder));
        EXPECT_EQ(json.at("folder"), folder);
        EXPECT_EQ(json.at("restored"), c.restored);
        // The report text names the backup folder.
        EXPECT_TRUE(json.at("report").get<std::string>().find(folder) != std::string::npos);
    }
}

}  // namespace
}  // namespace bootwell
