/*
 * Drives SetupRun over a fresh scratch installation in which one step is made to fail. A file's
 * save may fail through an armed SaveFault or a FailingFileSystem, the backup folder may not be
 * creatable, domain.cfg may be malformed, or the language overrides may be hostile. Run fixes the
 * clock at AddTime, lets every probe succeed and submits admin / example.com / secret. The tests
 * then compare the SetupOutcome's fields and report lines with test::ServiceReportLines and the
 * lines built here. They also check what is left on disk: unchanged files, kept copies and no
 * stray files.
 */
#include "app/run/SetupRun.h"

#include "path/FilePath.h"
#include "store/backups/RunUndo.h"
#include "tests/support/CheckedForms.h"
#include "tests/support/ExpectedAccessFix.h"
#include "tests/support/ExpectedReport.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/SilentView.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::Concat;
using test::ReportLines;

// Run's fixed clock. test::BackupFolderOf turns the same value into the folder name the run must
// report and keep copies in.
constexpr std::time_t AddTime = 1700000000;
constexpr std::string_view SecretDigest = "{md5}5ebe2294ecd0e0f08eab7690d2a6ee69";  // "secret"
// The services LayOut writes into system.cfg. The tests that read system.cfg back build it again
// from the same list.
const std::vector<test::ServiceSettings> Services = {{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}};

// Replaces only the first equal line. It records a test failure when the line is missing, so an
// expectation cannot silently stay unchanged.
std::vector<std::string> Replaced(std::vector<std::string> lines, std::string_view line, std::string_view by)
{
    const auto found = std::find(lines.begin(), lines.end(), line);
    EXPECT_NE(found, lines.end()) << line;
    if (found != lines.end()) {
        *found = by;
    }
    return lines;
}

// Replaces every equal line and fails nothing when there is none, since an override's line may
// occur any number of times.
std::vector<std::string> ReplacedAll(std::vector<std::string> lines, std::string_view line, std::string_view by)
{
    std::replace(lines.begin(), lines.end(), std::string(line), std::string(by));
    return lines;
}

// Services that all answer, and the form admin / example.com / secret with
// the relay to be closed, against a fresh installation.
class SetupRunFaultTest : public ::testing::Test {
protected:
    static void LayOut(const ScratchFolder& install)
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        install.WriteFile("system.cfg", test::SystemFile(Services));
    }

    // Each call gets a new environment, texts and view, so nothing carries from one run to the
    // next. The texts come from language/english.ini inside the installation, which the
    // hostile-override test writes first.
    static SetupOutcome Run(const ScratchFolder& install)
    {
        SetupEnvironment environment;
        environment.InstallDir = install.Dir();
        environment.HostAddress = "127.0.0.1";
        environment.Now = [] { return AddTime; };
        environment.Probe = [](Service, std::string_view, int) { return ProbeResult::Success(); };
        const CheckedForm form = test::Checked({"admin", "example.com", "secret", "secret", true});
        const DisplayTexts texts(install.PathOf("language/english.ini"));
        test::SilentView view;
        return SetupRun(environment, texts, view).Run(form);
    }
};

// The line that says why the file was not saved, for the reasons a fault
// gives; a reason of the system's own is in its words. A file this account
// was denied names its owner.
std::string NotSavedLine(const ScratchFolder& install, std::string_view file, const FileProblem& problem)
{
    // Access denied adds the expected fix, naming the owner. Any reason without a fixed wording
    // uses the system's own message followed by a full stop.
    const std::string name(file);
    switch (problem.Error) {
    case FileError::AccessDenied:
        return name + ": permission denied. " + test::ExpectedAccessFix(name, install.PathOf(name));
    case FileError::DiskFull:
        return name + ": the disk is full.";
    case FileError::Locked:
        return name + ": locked by another program.";
    case FileError::Exists:
        return name + ": the name a new file needed was taken.";
    default:
        return name + ": " + problem.SystemMessage() + ".";
    }
}

TEST_F(SetupRunFaultTest, EachFileThatCannotBeSavedIsReportedWithWhyAndKeptAsItWas)
{
    const std::vector<std::string> head = test::NewDomainAndMailboxLines("admin", "example.com");
    test::ServiceReport services;
    services.Pop3User = "admin";
    // noMailbox leaves Pop3User empty because the mailbox was never added. authOff keeps
    // authentication off because system.cfg was never switched.
    test::ServiceReport noMailbox = services;
    noMailbox.Pop3User = "";
    test::ServiceReport authOff = services;
    authOff.AuthEnabled = false;
    // Nor did the relay open as asked: nothing was asked for.
    authOff.Relay = std::vector<std::string>();

    const std::vector<std::string> noMailboxHead =
        Replaced(head, "Add new mailbox admin@example.com success.", "Add new mailbox admin@example.com failure.");
    const struct {
        const char* file;
        std::vector<std::string> head;
        test::ServiceReport services;
        // Why another file was left as it was because of this one.
        std::vector<std::string> alsoNotSaved;
    } cases[] = {
        // A mailbox is never added without its domain.
        {"domain.cfg",
         Replaced(noMailboxHead, "Add new domain example.com success.", "Add new domain example.com failure."),
         noMailbox,
         {"userauth.cfg: the mailbox needs its domain, which could not be added."}},
        {"userauth.cfg", noMailboxHead, noMailbox, {}},
        // The box was ticked, but the switch never reached the file, which
        // still holds authentication off.
        {"system.cfg", head, authOff, {}},
    };
    // The other two files were changed, and are kept as they were.
    const std::set<std::string> files = {"domain.cfg", "userauth.cfg", "system.cfg", "bootwell-backup"};
    // Every file is crossed with every kind of save fault, each in a new installation.
    for (const auto& c : cases) {
        for (const test::SaveFault& fault : test::SaveFaults()) {
            SCOPED_TRACE(std::string(c.file) + ", " + std::string(fault.Step));
            ScratchFolder install;
            LayOut(install);
            const std::string original = install.ReadFile(c.file);

            // Kept in a local so the fault stays in place through Run.
            const auto failing = fault.Arm(install.PathOf(c.file));
            const SetupOutcome outcome = Run(install);

            // The faulted file always comes first. Any knock-on line, such as userauth.cfg's when
            // the domain failed, follows it.
            ASSERT_EQ(outcome.NotSaved.size(), 1 + c.alsoNotSaved.size());
            EXPECT_EQ(outcome.NotSaved[0].File, c.file);
            EXPECT_EQ(outcome.NotSaved[0].Problem.Error, fault.Reason);
            test::ServiceReport expected = c.services;
            expected.BackupFolder = test::BackupFolderOf(install.Dir(), AddTime);
            // Built from the outcome's own problem, so a reason worded by the system is matched as
            // the system gave it.
            expected.NotSaved = Concat({NotSavedLine(install, c.file, outcome.NotSaved[0].Problem)}, c.alsoNotSaved);
            EXPECT_EQ(outcome.Report, ReportLines(Concat(c.head, test::ServiceReportLines(expected))));
            EXPECT_FALSE(outcome.Succeeded());
            EXPECT_EQ(install.ReadFile(c.file), original);
            // Exactly these names remain, so a failed save leaves no temporary file behind.
            EXPECT_EQ(test::FilesIn(install.Dir()), files);
        }
    }
}

// The run keeps what it changed before a change failed, and only that: undo
// then takes back exactly the changes that were made.
TEST_F(SetupRunFaultTest, RunThatFailsHalfWayKeepsWhatItChanged)
{
    ScratchFolder install;
    LayOut(install);
    const std::string domains = install.ReadFile("domain.cfg");
    const std::string system = install.ReadFile("system.cfg");
    // The front fault is access denied, as the expected "permission denied" line shows.
    const auto failing = test::SaveFaults().front().Arm(install.PathOf("userauth.cfg"));

    const SetupOutcome outcome = Run(install);

    EXPECT_EQ(outcome.Mailbox, MailboxOutcome::AddFailed);
    const std::string kept = test::BackupFolderOf(install.Dir(), AddTime);
    EXPECT_EQ(outcome.BackupFolder, kept);
    EXPECT_NE(outcome.Report.find("\r\nFiles before this run: " + kept +
                                  "\r\n\r\nWhy a change was not saved:\r\n"
                                  "userauth.cfg: permission denied. " +
                                  test::ExpectedAccessFix("userauth.cfg", install.PathOf("userauth.cfg")) + "\r\n"),
              std::string::npos);
    // userauth.cfg was never changed, so no copy of it is kept. The manifest lists only the two
    // files that changed.
    EXPECT_EQ(test::FilesIn(kept), (std::set<std::string>{"domain.cfg", "system.cfg", "manifest.txt"}));
    EXPECT_EQ(install.ReadFile("bootwell-backup/20231114-221320/domain.cfg"), domains);
    EXPECT_EQ(install.ReadFile("bootwell-backup/20231114-221320/system.cfg"), system);

    // Undo puts back only the two kept files. Both then read as they were before the run.
    ASSERT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
    EXPECT_EQ(install.ReadFile("domain.cfg"), domains);
    EXPECT_EQ(install.ReadFile("system.cfg"), system);
}

// Where no copy of a file can be kept, the run changes none of them and
// says why for each.
TEST_F(SetupRunFaultTest, ChangeWhoseFileCannotBeKeptIsNotMade)
{
    ScratchFolder install;
    LayOut(install);
    // A plain file under the folder's name stops the backup folder from being created.
    install.WriteFile("bootwell-backup", "a file where the folder belongs");
    const auto original = [&] {
        return install.ReadFile("domain.cfg") + install.ReadFile("userauth.cfg") + install.ReadFile("system.cfg");
    };
    const std::string before = original();

    const SetupOutcome outcome = Run(install);

    EXPECT_EQ(outcome.Domain, DomainOutcome::AddFailed);
    EXPECT_EQ(outcome.Mailbox, MailboxOutcome::AddFailed);
    EXPECT_FALSE(outcome.SmtpOptionWritten);
    ASSERT_EQ(outcome.NotSaved.size(), 3U);
    // The system's reason comes from the outcome, since its wording depends on the platform.
    const std::string why = outcome.NotSaved[0].Problem.SystemMessage();
    test::ServiceReport expected;
    expected.AuthEnabled = false;
    expected.Relay = std::vector<std::string>();
    // userauth.cfg is not tried: its mailbox would need the domain.
    for (const char* file : {"domain.cfg", "system.cfg"}) {
        expected.NotSaved.push_back(std::string(file) + ": no copy of it could be kept in bootwell-backup (" + why +
                                    "), so it was not changed.");
    }
    // The expected order is domain.cfg, then userauth.cfg's knock-on line, then system.cfg.
    expected.NotSaved.insert(expected.NotSaved.begin() + 1,
                             "userauth.cfg: the mailbox needs its domain, which could not be added.");
    std::vector<std::string> head = test::NewDomainAndMailboxLines("admin", "example.com");
    head = Replaced(head, "Add new domain example.com success.", "Add new domain example.com failure.");
    head = Replaced(head, "Add new mailbox admin@example.com success.", "Add new mailbox admin@example.com failure.");
    EXPECT_EQ(outcome.Report, ReportLines(Concat(head, test::ServiceReportLines(expected))));
    EXPECT_EQ(original(), before);
    // No copy could be kept, so no backup folder is reported.
    EXPECT_EQ(outcome.BackupFolder, "");
}

// Where this account may not keep copies, each line names whom to run as:
// the owner of bootwell-backup, or of the installation's folder where
// bootwell-backup is still to be made.
TEST_F(SetupRunFaultTest, BackupThatThisAccountMayNotMakeNamesWhomToRunAs)
{
    for (const bool backupsThere : {false, true}) {
        SCOPED_TRACE(backupsThere ? "bootwell-backup there" : "bootwell-backup to be made");
        ScratchFolder install;
        LayOut(install);
        if (backupsThere) {
            install.WriteFile("bootwell-backup/notes.txt", "the administrator's");
        }
        test::FailingFileSystem files;
        // Creating anything under bootwell-backup fails, whether or not the folder already exists.
        files.FailUnder(test::FailingFileSystem::Call::MakeFolder, install.PathOf("bootwell-backup"));

        const SetupOutcome outcome = Run(install);

        ASSERT_EQ(outcome.NotSaved.size(), 3U);
        // Drops the trailing separator of Dir, so the installation folder is named as the fix
        // names it.
        const std::string folder = install.Dir().substr(0, install.Dir().size() - 1);
        // The owner to run as is bootwell-backup's when it exists. Otherwise it is that of the
        // installation folder the backup folder would be created in.
        const std::string fix = backupsThere
                                    ? test::ExpectedAccessFix("bootwell-backup", install.PathOf("bootwell-backup"))
                                    : test::ExpectedAccessFix(folder, folder);
        const std::string why = outcome.NotSaved[0].Problem.SystemMessage();
        EXPECT_NE(outcome.Report.find("\r\ndomain.cfg: no copy of it could be kept in bootwell-backup (" + why +
                                      "), so it was not changed. " + fix + "\r\n"),
                  std::string::npos)
            << outcome.Report;
        // Entries 0 and 2 are domain.cfg and system.cfg, both denied by the same folder. Entry 1
        // is userauth.cfg's knock-on line, which holds no denial.
        EXPECT_EQ(outcome.NotSaved[0].Denied.Owner, outcome.NotSaved[2].Denied.Owner);
    }
}

// The mailbox is added, but its domain's charge cannot be saved: the
// domain would count one mailbox too few, so the run fails and says why.
TEST_F(SetupRunFaultTest, ChargeThatCannotBeSavedFailsTheRun)
{
    ScratchFolder install;
    LayOut(install);
    // The domain is already present, so the mailbox can be added. Only the later save of
    // domain.cfg to record the charge meets the fault.
    install.WriteFile("domain.cfg",
                      test::DomainFile("  <domain>\r\n" + test::DomainItem("example.com", "1", "0") + "</domain>\r\n"));
    const std::string domains = install.ReadFile("domain.cfg");
    const auto failing = test::SaveFaults().front().Arm(install.PathOf("domain.cfg"));

    const SetupOutcome outcome = Run(install);

    EXPECT_EQ(outcome.Mailbox, MailboxOutcome::Added);
    ASSERT_EQ(outcome.NotSaved.size(), 1U);
    EXPECT_EQ(outcome.NotSaved[0].File, "domain.cfg");
    EXPECT_EQ(outcome.NotSaved[0].Problem.Error, FileError::AccessDenied);
    EXPECT_NE(outcome.Report.find("\r\nWhy a change was not saved:\r\ndomain.cfg: permission denied. " +
                                  test::ExpectedAccessFix("domain.cfg", install.PathOf("domain.cfg")) + "\r\n"),
              std::string::npos);
    EXPECT_FALSE(outcome.Succeeded());
    // The failed charge save leaves domain.cfg as it was, even though the mailbox was added.
    EXPECT_EQ(install.ReadFile("domain.cfg"), domains);
}

// A system.cfg that could not be switched is reported as it stands: with
// authentication required by an earlier run (whose bounce address the run
// would change), the summary says enabled.
TEST_F(SetupRunFaultTest, SmtpLineSaysWhatSystemCfgHoldsWhenItCouldNotBeWritten)
{
    ScratchFolder install;
    LayOut(install);
    // An earlier run's authentication "1" with another bounce address. The run must rewrite
    // system.cfg to change the address, and that save is what fails.
    install.WriteFile("system.cfg", test::SystemFile(Services, "1", "postmaster@other.org"));
    const auto failing = test::SaveFaults().front().Arm(install.PathOf("system.cfg"));

    const SetupOutcome outcome = Run(install);

    EXPECT_FALSE(outcome.SmtpOptionWritten);
    // Read from system.cfg as it stands after the failed save, which is why the summary says
    // enabled.
    EXPECT_EQ(outcome.SmtpAuthenticationInFile, true);
    EXPECT_NE(outcome.Report.find("\r\nEnable SMTP authentication \r\n"), std::string::npos);
    EXPECT_NE(outcome.Report.find("\r\nsystem.cfg: permission denied. " +
                                  test::ExpectedAccessFix("system.cfg", install.PathOf("system.cfg")) + "\r\n"),
              std::string::npos);
}

// Stored without its domain, the mailbox would land in whichever domain is
// primary: it is not added, and the report says why. The SMTP switch does
// not depend on either.
TEST_F(SetupRunFaultTest, MailboxIsNotAddedWhereItsDomainCouldNotBe)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<test::FailingFileSystem>(const ScratchFolder&)> spoil;
        std::string domainLine;
    } cases[] = {
        {"a domain.cfg that cannot be saved",
         [](const ScratchFolder& install) { return test::SaveFaults().back().Arm(install.PathOf("domain.cfg")); },
         "domain.cfg: locked by another program."},
        {"a malformed domain.cfg",
         [](const ScratchFolder& install) {
             install.WriteFile("domain.cfg", "<?xml version=\"1.0\"?>\r\n<database>\r\n  <domain>\r\n");
             return std::unique_ptr<test::FailingFileSystem>();
         },
         "domain.cfg: not a configuration file bootwell can change: line 4, column 1: expected </domain> before the "
         "end of the file."},
        {"a domain.cfg without the server's container",
         [](const ScratchFolder& install) {
             install.WriteFile("domain.cfg", "<?xml version=\"1.0\"?>\r\n<database>\r\n</database>\r\n");
             return std::unique_ptr<test::FailingFileSystem>();
         },
         "domain.cfg: not a configuration file bootwell can change: its <database> holds no <domain> element."},
        {"a domain.cfg with a NUL byte",
         [](const ScratchFolder& install) {
             // The explicit length of 47 keeps the embedded NUL. The 12 bytes of "<database>\r\n"
             // and the 10 of "  <domain>" put it at offset 22.
             install.WriteFile("domain.cfg", std::string("<database>\r\n  <domain>\0</domain>\r\n</database>\r\n", 47));
             return std::unique_ptr<test::FailingFileSystem>();
         },
         "domain.cfg: not a configuration file bootwell can change: a NUL byte at offset 22."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder install;
        LayOut(install);
        const auto spoilt = c.spoil(install);

        const SetupOutcome outcome = Run(install);

        EXPECT_EQ(outcome.Domain, DomainOutcome::AddFailed);
        EXPECT_EQ(outcome.Mailbox, MailboxOutcome::AddFailed);
        // The SMTP switch goes through although the domain and mailbox do not. system.cfg gains
        // authentication and example.com's bounce address.
        EXPECT_TRUE(outcome.SmtpOptionWritten);
        EXPECT_FALSE(outcome.Succeeded());
        EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
        EXPECT_EQ(install.ReadFile("system.cfg"), test::SystemFile(Services, "1", "postmaster@example.com"));
        EXPECT_NE(outcome.Report.find("\r\nAdd new mailbox admin@example.com failure.\r\n"), std::string::npos);
        EXPECT_NE(outcome.Report.find("\r\nWhy a change was not saved:\r\n" + c.domainLine +
                                      "\r\nuserauth.cfg: the mailbox needs its domain, which could not be added.\r\n"),
                  std::string::npos)
            << outcome.Report;
    }
}

TEST_F(SetupRunFaultTest, DomainReportedAsNotAddedIsNotWrittenByALaterSave)
{
    ScratchFolder install;
    LayOut(install);
    // Only the first save fails, as on a disk that had briefly run full.
    test::FailingFileSystem files;
    // Only the first write under domain.cfg's temporary name fails, with disk full. Any later
    // write there would succeed.
    files.FailUnder(test::FailingFileSystem::Call::Write, test::TemporaryPrefixOf(install.PathOf("domain.cfg")),
                    test::FailingFileSystem::Error::DiskFull, 1);

    const SetupOutcome outcome = Run(install);

    EXPECT_EQ(outcome.Domain, DomainOutcome::AddFailed);
    EXPECT_NE(outcome.Report.find("\r\nAdd new domain example.com failure.\r\n"), std::string::npos);
    // A later save, such as the charge's, does not write the domain the report already called a
    // failure. domain.cfg stays empty.
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
}

TEST_F(SetupRunFaultTest, HostileTextOverridesAreNeverUsedAsFormats)
{
    // Lines with a placeholder fall back to their built-in text; lines
    // without one show the override as it stands.
    const std::string plainLines[] = {"Bootwell starting......", "Enable SMTP authentication ", "Bootwell finish.",
                                      "You can test the mailbox using Outlook Express, Parlo, etc."};
    // Each is a printf conversion. If used as a format, it would read missing arguments or write
    // through %n.
    for (const char* override : {"%n", "%s%s%s%s", "%1$s", "%", "%99999999s"}) {
        SCOPED_TRACE(override);
        ScratchFolder install;
        LayOut(install);
        test::ServiceReport services;
        services.Pop3User = "admin";
        services.BackupFolder = test::BackupFolderOf(install.Dir(), AddTime);
        const std::vector<std::string> builtIn =
            Concat(test::NewDomainAndMailboxLines("admin", "example.com"), test::ServiceReportLines(services));
        std::string language = "[InitResult]\r\n";
        // Every id from 101 to 137 in [InitResult] gets the same hostile text.
        for (unsigned id = 101; id <= 137; ++id) {
            language += std::to_string(id) + "=" + override + "\r\n";
        }
        install.WriteFile("language/english.ini", language);

        const SetupOutcome outcome = Run(install);

        std::vector<std::string> expected = builtIn;
        // Only the lines without a placeholder take the override as written. Every other expected
        // line stays as built in.
        for (const std::string& line : plainLines) {
            expected = ReplacedAll(expected, line, override);
        }
        EXPECT_EQ(outcome.Report, ReportLines(expected));
        // The overrides change wording only, so the run still succeeds.
        EXPECT_TRUE(outcome.Succeeded());
    }
}

}  // namespace
}  // namespace bootwell
