#include "app/run/SetupRun.h"

#include "app/report/ReportLines.h"

#include "path/FilePath.h"
#include "store/files/ProcessCheck.h"
#include "store/tables/PrimaryDomain.h"
#include "tests/probe/SocketSteps.h"
#include "tests/support/CheckedForms.h"
#include "tests/support/ExpectedReport.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/HeldFolderLock.h"
#include "tests/support/RunningServer.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/SplitGreetings.h"
#include "tests/support/TableResolver.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::Concat;
using test::DomainFile;
using test::DomainItem;
using test::ReportLines;
using test::ServiceSettings;
using test::SystemFile;
using test::UserFile;

constexpr std::time_t AddTime = 1700000000;
constexpr std::string_view SecretDigest = "{md5}5ebe2294ecd0e0f08eab7690d2a6ee69";  // "secret"

using namespace std::chrono_literals;

constexpr auto LongWait = 10s;

// Records what the run asks of its view, in order. What it waits for is
// kept apart, as it comes only when a probe is slow.
class RecordingView : public ReportView {
public:
    void ShowResult(std::string_view text, bool repaint) override
    {
        shown = text;
        events.push_back(repaint ? "show+repaint" : "show");
    }
    void ShowProgress(std::string_view text) override
    {
        {
            const std::lock_guard lock(mutex_);
            progress_.emplace_back(text);
        }
        progressed_.notify_all();
    }

    void Clear()
    {
        shown.clear();
        events.clear();
        const std::lock_guard lock(mutex_);
        progress_.clear();
    }
    // Waits, from another thread, until that many progress texts that begin
    // with `start` came.
    bool WaitForProgress(std::string_view start, std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return progressed_.wait_for(lock, LongWait, [&] {
            return static_cast<std::size_t>(
                       std::count_if(progress_.begin(), progress_.end(),
                                     [&](const std::string& text) { return text.starts_with(start); })) >= count;
        });
    }
    std::vector<std::string> Progress()
    {
        const std::lock_guard lock(mutex_);
        return progress_;
    }

    std::string shown;
    std::vector<std::string> events;

private:
    std::mutex mutex_;
    std::condition_variable progressed_;
    std::vector<std::string> progress_;
};

// What the run asks of its view, in order, whatever the services answer.
const std::vector<std::string> ViewEvents = {
    "show+repaint",                                                                  // starting
    "show",         "show+repaint",                                                  // domain
    "show",         "show+repaint",                                                  // mailbox
    "show+repaint",                                                                  // separator
    "show",         "show",         "show",         "show+repaint",                  // SMTP
    "show",         "show",         "show",         "show",         "show+repaint",  // POP3
    "show",         "show",         "show+repaint",                                  // ADMIN
    "show",         "show+repaint",                                                  // HTTP
    "show+repaint", "show",         "show+repaint"};  // finish, hint, summary and why a service did not answer

struct ProbeCall {
    std::string service;
    std::string host;
    int port;
    bool ssl;
    bool operator==(const ProbeCall&) const = default;
};

std::string MailboxItem(std::string_view name, std::string_view domain, std::string_view quota = "0")
{
    return test::NewMailboxItem(name, domain, SecretDigest, AddTime, quota);
}

// The service half of a report for services on 127.0.0.1 at their default
// ports, of a run that kept the files it changed in `backupFolder`.
std::vector<std::string> ServiceLines(std::string_view pop3User, std::string_view backupFolder, bool authEnabled = true,
                                      std::vector<std::string> notes = {})
{
    test::ServiceReport report;
    report.Pop3User = pop3User;
    report.AuthEnabled = authEnabled;
    report.BackupFolder = backupFolder;
    report.Notes = std::move(notes);
    return test::ServiceReportLines(report);
}

const std::string AdminExisted = test::MailboxExistedNote("admin", "example.com");

class SetupRunTest : public ::testing::Test {
protected:
    SetupRunTest()
    {
        environment.InstallDir = install.Dir();
        environment.HostAddress = "127.0.0.1";
        environment.Now = [] { return AddTime; };
        // The four probes come at once, each from a thread of its own.
        environment.Probe = [this](Service id, std::string_view host, int port) {
            const std::lock_guard lock(probeMutex);
            const std::string service(ServerServiceOf(id).Name);
            probes[service] = {service, std::string(host), port, ServerServiceOf(id).Ssl};
            const auto failure = failures.find(service);
            return failure != failures.end() ? failure->second : ProbeResult::Success();
        };
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        install.WriteFile("system.cfg", SystemFile({{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}}));
    }

    SetupOutcome Run(std::string_view mailbox = "admin", std::string_view domain = "example.com",
                     bool closeRelay = true)
    {
        const CheckedForm form =
            test::Checked({std::string(mailbox), std::string(domain), "secret", "secret", closeRelay});
        const DisplayTexts texts(install.PathOf("language/english.ini"));
        view.Clear();
        SetupOutcome outcome = SetupRun(environment, texts, view).Run(form);
        EXPECT_EQ(view.shown, outcome.Report);
        // The next run starts where this one left the primary domain, as
        // the next press of one dialog does.
        environment.Primary = outcome.Primary;
        return outcome;
    }

    // Where a run at the fixture's time keeps the files it changes.
    std::string Kept() const { return test::BackupFolderOf(install.Dir(), AddTime); }

    ScratchFolder install;
    SetupEnvironment environment;
    RecordingView view;
    std::mutex probeMutex;
    // By service name.
    std::map<std::string, ProbeCall> probes;
    std::map<std::string, ProbeResult> failures;
};

const std::vector<std::string> ExistingHead = test::ExistingDomainAndMailboxLines("admin", "example.com");
const std::vector<std::string> NewDomainNewMailbox = test::NewDomainAndMailboxLines("admin", "example.com");

TEST_F(SetupRunTest, FreshInstallationCreatesThePrimaryDomainAndItsFirstMailbox)
{
    const SetupOutcome outcome = Run();

    EXPECT_EQ(outcome.Report, ReportLines(Concat(NewDomainNewMailbox, ServiceLines("admin", Kept()))));
    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_EQ(outcome.Primary.Name(), "example.com");
    EXPECT_EQ(install.ReadFile("domain.cfg"),
              DomainFile("  <domain>\r\n" + DomainItem("example.com", "1", "1") + "</domain>\r\n"));
    EXPECT_EQ(install.ReadFile("userauth.cfg"), UserFile("  <user>\r\n" + MailboxItem("admin", "") + "</user>\r\n"));
    EXPECT_EQ(install.ReadFile("system.cfg"),
              SystemFile({{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}}, "1", "postmaster@example.com"));
    const std::map<std::string, ProbeCall> expectedProbes = {{"smtp", {"smtp", "127.0.0.1", 25, false}},
                                                             {"pop3", {"pop3", "127.0.0.1", 110, false}},
                                                             {"admin", {"admin", "127.0.0.1", 6000, true}},
                                                             {"http", {"http", "127.0.0.1", 6080, false}}};
    EXPECT_EQ(probes, expectedProbes);
}

TEST_F(SetupRunTest, ShowsEachGroupAsSoonAsItIsWritten)
{
    Run();

    EXPECT_EQ(view.events, ViewEvents);
    EXPECT_EQ(view.Progress(), std::vector<std::string>{});
}

TEST_F(SetupRunTest, SecondDomainBesideThePrimaryOneSpellsItsDomainOut)
{
    environment.Primary = PrimaryDomain("example.com");
    const std::string primaryItem = DomainItem("example.com", "1", "0");
    install.WriteFile("domain.cfg", DomainFile("  <domain>\r\n" + primaryItem + "</domain>\r\n"));

    const SetupOutcome outcome = Run("sales", "other.org");

    EXPECT_EQ(outcome.Report, ReportLines(Concat(test::NewDomainAndMailboxLines("sales", "other.org"),
                                                 ServiceLines("sales@other.org", Kept()))));
    EXPECT_EQ(outcome.Primary.Name(), "example.com");
    EXPECT_EQ(install.ReadFile("domain.cfg"),
              DomainFile("  <domain>\r\n" + primaryItem + DomainItem("other.org", "0", "1") + "</domain>\r\n"));
    EXPECT_EQ(install.ReadFile("userauth.cfg"),
              UserFile("  <user>\r\n" + MailboxItem("sales", "other.org") + "</user>\r\n"));
    EXPECT_EQ(install.ReadFile("system.cfg"),
              SystemFile({{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}}, "1", "postmaster@example.com"));
}

// Nothing to change is nothing written: no file is put anew in the place
// of one that holds the same text (a server that watches it would reload
// it, and another hard link of it would be cut off).
TEST_F(SetupRunTest, SecondRunWithTheSameInputFindsEverythingAndWritesNothing)
{
    Run();
    const std::string domains = install.ReadFile("domain.cfg");
    const std::string users = install.ReadFile("userauth.cfg");
    for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
        std::filesystem::create_hard_link(install.PathOf(file), install.PathOf(std::string(file) + ".link"));
    }

    const SetupOutcome outcome = Run();

    EXPECT_EQ(outcome.Report, ReportLines(Concat(ExistingHead, ServiceLines("admin", "", true, {AdminExisted}))));
    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_TRUE(outcome.Changed.empty());
    EXPECT_EQ(install.ReadFile("domain.cfg"), domains);
    EXPECT_EQ(install.ReadFile("userauth.cfg"), users);
    for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
        EXPECT_TRUE(std::filesystem::equivalent(install.PathOf(file), install.PathOf(std::string(file) + ".link")))
            << file;
    }
}

// A run waits a few seconds for another run or undo that holds the
// installation (no time passes here), then names it and ends: nothing is
// read, changed or probed.
TEST_F(SetupRunTest, InstallationHeldByAnotherIsNamedAndNothingChanged)
{
    const std::string domains = install.ReadFile("domain.cfg");
    SetupOutcome outcome;
    {
        std::filesystem::create_directory(install.PathOf("bootwell-backup"));
        const test::HeldFolderLock other(install.PathOf("bootwell-backup/any"));
        const test::FailingFileSystem files;
        outcome = Run();
        EXPECT_GT(files.Pauses(), 0);
    }

    ASSERT_TRUE(outcome.InstallHeld);
    EXPECT_EQ(outcome.InstallHeld->Process, CurrentProcessId());
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(outcome.Report, ReportLines({"Bootwell starting......", "",
                                           InstallHeldLine(DisplayTexts({}), install.Dir(), *outcome.InstallHeld)}));
    EXPECT_EQ(install.ReadFile("domain.cfg"), domains);
    EXPECT_TRUE(test::FilesIn(install.PathOf("bootwell-backup")).empty());
    EXPECT_TRUE(probes.empty());
}

// Once it holds the installation, a run removes what a run killed half-way
// left: a folder in which it never finished its first manifest, and its
// new text beside a file this run does not write.
TEST_F(SetupRunTest, RemovesWhatAKilledRunLeft)
{
    Run();
    install.WriteFile("bootwell-backup/20231114-221300/.manifest.txt.5.tmp", "cut off");
    install.WriteFile(".system.cfg.4000000000.9.tmp", "cut off");
    const std::set<std::string> kept = test::FilesIn(install.PathOf("bootwell-backup"));

    const SetupOutcome outcome = Run();

    EXPECT_TRUE(outcome.Changed.empty());
    EXPECT_EQ(test::FilesIn(install.PathOf("bootwell-backup")).size(), kept.size() - 1);
    EXPECT_FALSE(install.Exists("bootwell-backup/20231114-221300"));
    EXPECT_FALSE(install.Exists(".system.cfg.4000000000.9.tmp"));
}

TEST_F(SetupRunTest, NameTakenByAUserAliasOrAGroupIsReportedAsExisting)
{
    const std::string domains = DomainFile("  <domain>\r\n" + DomainItem("example.com", "1", "3") + "</domain>\r\n");
    const std::string users[] = {
        UserFile("  <user/>\r\n",
                 "  <useralias>\r\n    <item>\r\n      <aliasname>Admin</aliasname>\r\n"
                 "      <domain/>\r\n    </item>\r\n  </useralias>\r\n  <group/>\r\n"),
        UserFile("  <user/>\r\n",
                 "  <useralias/>\r\n  <group>\r\n    <item>\r\n      <domain>EXAMPLE.com</domain>\r\n"
                 "      <name>admin</name>\r\n    </item>\r\n  </group>\r\n"),
    };
    for (const std::string& userFile : users) {
        environment.Primary = PrimaryDomain("example.com");
        install.WriteFile("domain.cfg", domains);
        install.WriteFile("userauth.cfg", userFile);
        // Only the switch of SMTP authentication is a change.
        install.WriteFile("system.cfg", SystemFile({{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}}));
        const std::size_t runsBefore = test::KeptRuns(install.Dir()).size();

        const SetupOutcome outcome = Run();

        EXPECT_EQ(outcome.Mailbox, MailboxOutcome::Existed);
        ASSERT_EQ(test::KeptRuns(install.Dir()).size(), runsBefore + 1);
        EXPECT_EQ(outcome.Report,
                  ReportLines(Concat(ExistingHead, ServiceLines("admin", test::KeptRuns(install.Dir()).back(), true,
                                                                {AdminExisted}))));
        EXPECT_EQ(install.ReadFile("userauth.cfg"), userFile);
        EXPECT_EQ(install.ReadFile("domain.cfg"), domains);
    }
}

TEST_F(SetupRunTest, DomainKnownOnlyAsAnAliasIsNeitherChargedNorUpdated)
{
    // A half-written item without its name sits beside the alias: a charge
    // of the alias's zero record would land on it.
    const std::string domains = DomainFile(
        "  <domain>\r\n    <item>\r\n      <description>half-written by hand</description>\r\n"
        "      <usedmailboxtotal>7</usedmailboxtotal>\r\n      <mailboxtotal>50</mailboxtotal>\r\n"
        "    </item>\r\n  </domain>\r\n",
        "  <domainalias>\r\n    <item>\r\n      <aliasdomain>mail.example.com</aliasdomain>\r\n"
        "      <domain>example.com</domain>\r\n    </item>\r\n  </domainalias>\r\n");
    install.WriteFile("domain.cfg", domains);

    const SetupOutcome outcome = Run("admin", "mail.example.com");

    EXPECT_EQ(outcome.Domain, DomainOutcome::Existed);
    EXPECT_EQ(outcome.Mailbox, MailboxOutcome::Added);
    EXPECT_EQ(install.ReadFile("domain.cfg"), domains);
    EXPECT_NE(install.ReadFile("userauth.cfg").find("<name>admin</name>"), std::string::npos);
}

// So with a lease on the file read, and without one.
TEST_F(SetupRunTest, MailboxTheServerAddsWhileTheRunSavesIsReportedAsExisting)
{
    const std::string serverUsers = UserFile("  <user>\r\n" + MailboxItem("admin", "") + "</user>\r\n");
    const std::string users = install.ReadFile("userauth.cfg");
    for (const bool leasesRefused : {false, true}) {
        SCOPED_TRACE(leasesRefused ? "leases refused" : "leases granted");
        install.WriteFile("userauth.cfg", users);
        test::RunningServer server(install.PathOf("userauth.cfg"), [&](const std::string&) { return serverUsers; });
        if (leasesRefused) {
            server.RefuseLeases();
        }

        const SetupOutcome outcome = Run();

        EXPECT_EQ(outcome.Mailbox, MailboxOutcome::Existed);
        EXPECT_NE(outcome.Report.find("The mailbox admin@example.com has existed.\r\n"), std::string::npos);
        EXPECT_EQ(install.ReadFile("userauth.cfg"), serverUsers);
        // Nothing was added, so nothing is charged.
        EXPECT_NE(install.ReadFile("domain.cfg").find("<usedmailboxtotal>0</usedmailboxtotal>"), std::string::npos);
    }
}

// domain.cfg is not held beside userauth.cfg: a server that writes it
// while the mailbox is saved has its write kept and the charge made on top
// of it, with a lease on the file read and without one.
TEST_F(SetupRunTest, DomainTheServerWritesWhileTheMailboxIsSavedIsChargedOnItsNewText)
{
    environment.Primary = PrimaryDomain("example.com");
    const std::string domains = DomainFile("  <domain>\r\n" + DomainItem("example.com", "1", "2") + "</domain>\r\n");
    const std::string serverDomains = DomainFile("  <domain>\r\n" + DomainItem("example.com", "1", "5") +
                                                 DomainItem("sales.example.com", "0", "0") + "</domain>\r\n");
    const std::string users = install.ReadFile("userauth.cfg");
    for (const bool leasesRefused : {false, true}) {
        SCOPED_TRACE(leasesRefused ? "leases refused" : "leases granted");
        install.WriteFile("domain.cfg", domains);
        install.WriteFile("userauth.cfg", users);
        std::filesystem::remove_all(Kept());
        test::RunningServer server(install.PathOf("domain.cfg"), [&](const std::string&) { return serverDomains; });
        server.WriteWhenSaving(install.PathOf("userauth.cfg"));
        if (leasesRefused) {
            server.RefuseLeases();
        }

        const SetupOutcome outcome = Run();

        EXPECT_EQ(server.WritesMade(), 1);
        EXPECT_EQ(outcome.Mailbox, MailboxOutcome::Added);
        EXPECT_TRUE(outcome.NotSaved.empty());
        EXPECT_EQ(install.ReadFile("domain.cfg"),
                  test::Replaced(serverDomains, "<usedmailboxtotal>5<", "<usedmailboxtotal>6<"));
    }
}

TEST_F(SetupRunTest, DomainAtItsMailboxLimitRefusesTheMailbox)
{
    environment.Primary = PrimaryDomain("example.com");
    std::string item = DomainItem("example.com", "1", "10");
    item.replace(item.find("<mailboxtotal>0"), 15, "<mailboxtotal>10");
    const std::string domains = DomainFile("  <domain>\r\n" + item + "</domain>\r\n");
    install.WriteFile("domain.cfg", domains);

    const SetupOutcome outcome = Run();

    const std::vector<std::string> head = {
        "Bootwell starting......",
        "",
        "The domain example.com has existed.",
        "",
        "The mailbox admin@example.com didn't find.",
        "Add new mailbox admin@example.com failure.",
        "The quota or number that all of mailbox in the domain have attached the domain limitation!",
        "",
        "=========================================",
        ""};
    EXPECT_EQ(outcome.Report, ReportLines(Concat(head, ServiceLines("", Kept()))));
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(install.ReadFile("domain.cfg"), domains);
    EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
}

TEST_F(SetupRunTest, DomainWithStorageLeftGivesTheMailboxItsQuotaAndIsCharged)
{
    environment.Primary = PrimaryDomain("example.com");
    std::string item = DomainItem("example.com", "1", "2");
    const auto set = [&item](std::string_view field, std::string_view value) {
        const std::string open = "<" + std::string(field) + ">";
        const std::size_t at = item.find(open) + open.size();
        item.replace(at, item.find('<', at) - at, value);
    };
    set("mailboxstorage", "100");
    set("usedmailboxstorage", "90");
    set("maxmailboxquota", "20480");
    set("minmailboxquota", "5120");
    install.WriteFile("domain.cfg", DomainFile("  <domain>\r\n" + item + "</domain>\r\n"));

    const SetupOutcome outcome = Run();

    EXPECT_EQ(outcome.Mailbox, MailboxOutcome::Added);
    EXPECT_EQ(install.ReadFile("userauth.cfg"),
              UserFile("  <user>\r\n" + MailboxItem("admin", "", "5120") + "</user>\r\n"));
    set("usedmailboxstorage", "95");
    set("usedmailboxtotal", "3");
    EXPECT_EQ(install.ReadFile("domain.cfg"), DomainFile("  <domain>\r\n" + item + "</domain>\r\n"));
}

TEST_F(SetupRunTest, MissingFilesAreReportedAndTheServicesStillProbedAtTheirDefaults)
{
    ScratchFolder empty;
    environment.InstallDir = empty.Dir();

    const SetupOutcome outcome = Run();

    const std::vector<std::string> expected = {"Bootwell starting......",
                                               "",
                                               "The domain example.com didn't find.",
                                               "Add new domain example.com failure.",
                                               "",
                                               "The mailbox admin@example.com didn't find.",
                                               "Add new mailbox admin@example.com failure.",
                                               "",
                                               "=========================================",
                                               "",
                                               "Geting service config parameter occurs error!",
                                               "SMTP server: 127.0.0.1",
                                               "SMTP port: 25",
                                               "Disable SMTP authentication ",
                                               "Connect SMTP server success!",
                                               "",
                                               "Geting service config parameter occurs error!",
                                               "POP3 server: 127.0.0.1",
                                               "POP3 port: 110",
                                               "Connect POP3 server success!",
                                               "",
                                               "Geting service config parameter occurs error!",
                                               "ADMIN server: 127.0.0.1",
                                               "ADMIN port: 6000",
                                               "Connect ADMIN server success!",
                                               "",
                                               "Geting service config parameter occurs error!",
                                               "Webmail URL: http://127.0.0.1:6080/ ",
                                               "Connect HTTP server success!",
                                               "",
                                               "Bootwell finish.",
                                               "",
                                               "You can test the mailbox using Outlook Express, Parlo, etc.",
                                               "=========================================",
                                               "SMTP server: 127.0.0.1",
                                               "SMTP port: 25",
                                               "Disable SMTP authentication ",
                                               "POP3 server: 127.0.0.1",
                                               "POP3 port: 110",
                                               "Webmail URL: http://127.0.0.1:6080/ ",
                                               "",
                                               "Why a change was not saved:",
                                               "domain.cfg: the file is missing.",
                                               "userauth.cfg: the file is missing.",
                                               "system.cfg: the file is missing."};
    EXPECT_EQ(outcome.Report, ReportLines(expected));
    // The failed add still made the typed domain the primary one.
    EXPECT_EQ(outcome.Primary.Name(), "example.com");
    EXPECT_EQ(outcome.Pop3UserName, "admin");
    EXPECT_FALSE(empty.Exists("domain.cfg"));
    EXPECT_FALSE(empty.Exists("userauth.cfg"));
    EXPECT_FALSE(empty.Exists("system.cfg"));
}

TEST_F(SetupRunTest, ServiceThatDoesNotAnswerIsReportedAndTheRunGoesOn)
{
    failures = {{"pop3", ProbeResult::Failed(ProbeFailure::GreetingTimedOut)},
                {"admin", ProbeResult::Failed(ProbeFailure::Refused)}};

    const SetupOutcome outcome = Run();

    test::ServiceReport services;
    services.Pop3User = "admin";
    services.BackupFolder = Kept();
    services.Silent = {"POP3", "ADMIN"};
    services.Reasons = {"POP3 127.0.0.1:110: accepted the connection, but sent no greeting within the time-out.",
                        "ADMIN 127.0.0.1:6000: nothing listens there (connection refused)."};
    EXPECT_EQ(outcome.Report, ReportLines(Concat(NewDomainNewMailbox, test::ServiceReportLines(services))));
    EXPECT_FALSE(outcome.AllServicesAnswered);
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(probes.size(), 4U);
}

// The mail services' greetings are read whole by the run's probe, however
// TCP cuts them up: the report says they answered.
TEST_F(SetupRunTest, GreetingsThatArriveInPiecesAreReadWhole)
{
    const ServiceProbe probe(test::PatientTimeout, test::NoResolver());
    environment.Probe = [&probe](Service service, std::string_view host, int port) {
        return service == Service::Smtp || service == Service::Pop3 ? probe.Probe(service, host, port)
                                                                    : ProbeResult::Success();
    };
    for (const test::SplitGreeting& c : test::SplitGreetings()) {
        LoopbackServer smtp(c.Smtp);
        LoopbackServer pop3(c.Pop3);
        install.WriteFile("system.cfg", SystemFile({{"smtp", std::to_string(smtp.Port()), "127.0.0.1"},
                                                    {"pop3", std::to_string(pop3.Port()), "127.0.0.1"}}));

        const SetupOutcome outcome = Run();

        EXPECT_TRUE(outcome.AllServicesAnswered) << c.What << "\n" << outcome.Report;
        EXPECT_NE(outcome.Report.find("Connect SMTP server success!"), std::string::npos) << c.What;
        EXPECT_NE(outcome.Report.find("Connect POP3 server success!"), std::string::npos) << c.What;
    }
}

// The probe tries no port outside 1 to 65535 (the low bits would reach
// another one); the report shows the port as configured and says why.
TEST_F(SetupRunTest, PortThatIsNoPortIsNamedAsTheReason)
{
    install.WriteFile("system.cfg", SystemFile({{"smtp", "", "0.0.0.0"}, {"http", "99999", "127.0.0.1"}}));
    failures = {{"http", ProbeResult::Failed(ProbeFailure::InvalidPort)}};

    const SetupOutcome outcome = Run();

    EXPECT_NE(outcome.Report.find("\r\nWebmail URL: http://127.0.0.1:99999/ \r\nConnect HTTP server failure!\r\n"),
              std::string::npos);
    EXPECT_NE(outcome.Report.find("\r\nWhy a service did not answer:\r\n"
                                  "HTTP 127.0.0.1:99999: the configured port is not a valid port (1 to 65535).\r\n"),
              std::string::npos);
    EXPECT_EQ(probes.at("http").port, 99999);
}

// Holds each probe (or sign-in) until all are in it together; ones made
// one after the other would never meet, and each would give up after the
// long wait.
class ProbeMeeting {
public:
    explicit ProbeMeeting(std::size_t expected) : expected_(expected) {}

    bool Arrive()
    {
        std::unique_lock lock(mutex_);
        ++arrived_;
        all_.notify_all();
        return all_.wait_for(lock, LongWait, [this] { return arrived_ >= expected_; });
    }

private:
    std::size_t expected_;
    std::size_t arrived_ = 0;
    std::mutex mutex_;
    std::condition_variable all_;
};

// A sign-in function that answers as a table says, and keeps what it was
// asked with.
struct SignInCall {
    std::string Service;
    std::string Host;
    int Port;
    std::string HelloName;
    std::string Login;
    std::string Password;
    bool operator==(const SignInCall&) const = default;
};

SetupEnvironment::SignInFunction SignInAnswering(std::map<std::string, SignInResult> answers,
                                                 std::vector<SignInCall>& calls, std::mutex& mutex)
{
    return [answers = std::move(answers), &calls, &mutex](const SignInRequest& request) {
        const std::string service(ServerServiceOf(request.At).Name);
        const std::lock_guard lock(mutex);
        calls.push_back({service, std::string(request.Host), request.Port, std::string(request.HelloName),
                         std::string(request.Login), std::string(request.Password)});
        return answers.at(service);
    };
}

// The calls in the order of their services' names: the sign-ins run at once.
std::vector<SignInCall> ByService(std::vector<SignInCall> calls)
{
    std::sort(calls.begin(), calls.end(),
              [](const SignInCall& a, const SignInCall& b) { return a.Service < b.Service; });
    return calls;
}

const SignInResult Accepted{SignInOutcome::Accepted, {}, ProbeResult::Success()};

TEST_F(SetupRunTest, NewMailboxSignsInAtPop3AndAtTheSmtpItRequiredAndSaysHowItWent)
{
    std::vector<SignInCall> calls;
    const std::string hostile = "535 \x1b[31m" + std::string(200, 'x');
    environment.SignIn = SignInAnswering(
        {{"pop3", Accepted}, {"smtp", {SignInOutcome::Refused, hostile, ProbeResult::Success()}}}, calls, probeMutex);

    const SetupOutcome outcome = Run();

    test::ServiceReport services;
    services.Pop3User = "admin";
    services.BackupFolder = outcome.BackupFolder;
    services.SignIns = {"POP3 127.0.0.1:110: signed in.",
                        "SMTP 127.0.0.1:25: refused the sign-in: \"535 [31m" + std::string(72, 'x') +
                            "\" (a server may take a new mailbox only after a restart)."};
    EXPECT_EQ(outcome.Report, ReportLines(Concat(NewDomainNewMailbox, test::ServiceReportLines(services))));
    EXPECT_EQ(ByService(calls), (std::vector<SignInCall>{{"pop3", "127.0.0.1", 110, "", "admin", "secret"},
                                                         {"smtp", "127.0.0.1", 25, "127.0.0.1", "admin", "secret"}}));
    // A refused sign-in does not fail the run: a server may read a new
    // mailbox only after a restart.
    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_EQ(outcome.Report.find("secret"), std::string::npos);

    // With the relay left open, SMTP asks for no password: it is not tried.
    calls.clear();
    Run("second", "example.com", false);
    EXPECT_EQ(calls, (std::vector<SignInCall>{{"pop3", "127.0.0.1", 110, "", "second", "secret"}}));
}

// Together they end within one time-out, as the probes do: one after the
// other, two silent servers would take two.
TEST_F(SetupRunTest, SignsInAtPop3AndSmtpAtOnce)
{
    ProbeMeeting meeting(2);
    std::mutex metMutex;
    std::set<std::string> met;
    environment.SignIn = [&](const SignInRequest& request) {
        if (meeting.Arrive()) {
            const std::lock_guard lock(metMutex);
            met.emplace(ServerServiceOf(request.At).Name);
        }
        return Accepted;
    };

    const SetupOutcome outcome = Run();

    EXPECT_EQ(met, (std::set<std::string>{"pop3", "smtp"}));
    ASSERT_EQ(outcome.SignIns.size(), 2U);
    EXPECT_EQ(outcome.SignIns[0].Name, "pop3");
    EXPECT_EQ(outcome.SignIns[1].Name, "smtp");
}

// A sign-in follows its own service's probe at once: a probe of another
// service that is still under way does not hold it up.
TEST_F(SetupRunTest, ASignInWaitsForNoOtherServicesProbe)
{
    ProbeMeeting meeting(2);
    std::atomic<bool> met = false;
    const auto answer = environment.Probe;
    environment.Probe = [&](Service service, std::string_view host, int port) {
        if (service == Service::Admin) {
            met = meeting.Arrive();
        }
        return answer(service, host, port);
    };
    environment.SignIn = [&](const SignInRequest& request) {
        if (request.At == Service::Pop3) {
            meeting.Arrive();
        }
        return Accepted;
    };

    const SetupOutcome outcome = Run();

    EXPECT_TRUE(met);
    ASSERT_EQ(outcome.SignIns.size(), 2U);
    EXPECT_EQ(outcome.SignIns[0].Result->Outcome, SignInOutcome::Accepted);
}

// Neither outcome has an answer to show: one repeated the password, the
// other could not be read as an answer at all.
TEST_F(SetupRunTest, SignInSaysWhenAnAnswerWasWithheldOrNotUnderstood)
{
    std::vector<SignInCall> calls;
    SignInResult withheld{SignInOutcome::Refused, {}, ProbeResult::Success()};
    withheld.AnswerWithheld = true;
    environment.SignIn = SignInAnswering(
        {{"pop3", withheld}, {"smtp", {SignInOutcome::NotUnderstood, {}, ProbeResult::Success()}}}, calls, probeMutex);

    const SetupOutcome outcome = Run();

    EXPECT_TRUE(outcome.Report.ends_with(
        "\r\nSigning in with the new mailbox:\r\n"
        "POP3 127.0.0.1:110: refused the sign-in: the answer repeated the password; not shown (a server may take a "
        "new mailbox only after a restart).\r\n"
        "SMTP 127.0.0.1:25: answered out of turn or not as the protocol has it, so the sign-in could not be "
        "judged.\r\n"))
        << outcome.Report;
    EXPECT_TRUE(outcome.Succeeded());
}

TEST_F(SetupRunTest, SignInWithoutAnAnswerSaysWhyAsTheDiagnosisDoes)
{
    const struct {
        ProbeResult why;
        const char* line;
    } cases[] = {
        {ProbeResult::Failed(ProbeFailure::GreetingTimedOut), "POP3 127.0.0.1:110: no answer within the time-out."},
        {ProbeResult::Failed(ProbeFailure::SocketError, "closed"),
         "POP3 127.0.0.1:110: closed the connection before it answered."},
        {ProbeResult::Failed(ProbeFailure::Refused), "POP3 127.0.0.1:110: nothing listens there (connection refused)."},
        {ProbeResult::Failed(ProbeFailure::SocketError, "Connection reset by peer"),
         "POP3 127.0.0.1:110: the connection failed (Connection reset by peer)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<SignInCall> calls;
        environment.SignIn = SignInAnswering({{"pop3", {SignInOutcome::NoAnswer, {}, c.why}}}, calls, probeMutex);
        install.WriteFile("userauth.cfg", test::EmptyUserFile());

        const SetupOutcome outcome = Run("admin", "example.com", false);

        // The relay, opened as asked, comes after them.
        EXPECT_TRUE(outcome.Report.ends_with("\r\nSigning in with the new mailbox:\r\n" + std::string(c.line) +
                                             "\r\n\r\nRelay for clients that did not sign in:\r\n" +
                                             std::string(test::RelayOpenLine) + "\r\n"))
            << outcome.Report;
    }
}

TEST_F(SetupRunTest, NothingIsTriedWhereTheMailboxWasNotAddedOrTheServiceDidNotAnswer)
{
    std::vector<SignInCall> calls;
    environment.SignIn = SignInAnswering({{"pop3", Accepted}, {"smtp", Accepted}}, calls, probeMutex);
    install.WriteFile("userauth.cfg", UserFile("  <user>\r\n" + MailboxItem("admin", "") + "</user>\r\n"));
    install.WriteFile("domain.cfg",
                      DomainFile("  <domain>\r\n" + DomainItem("example.com", "1", "1") + "</domain>\r\n"));

    const SetupOutcome existed = Run();  // the mailbox has its own password
    EXPECT_EQ(existed.Mailbox, MailboxOutcome::Existed);
    EXPECT_EQ(existed.Report.find("Signing in"), std::string::npos);

    failures = {{"pop3", ProbeResult::Failed(ProbeFailure::Refused)},
                {"smtp", ProbeResult::Failed(ProbeFailure::Refused)}};
    const SetupOutcome silent = Run("other");
    EXPECT_EQ(silent.Mailbox, MailboxOutcome::Added);
    EXPECT_TRUE(silent.SignIns.empty());
    EXPECT_EQ(silent.Report.find("Signing in"), std::string::npos);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SetupRunTest, BindAddressAndPortFromTheSettingsAreShownAndProbed)
{
    install.WriteFile("system.cfg", SystemFile({{"smtp", "2525", "127.0.0.1"}, {"http", "0", "10.1.2.3"}}));
    environment.HostAddress = "192.0.2.7";

    const SetupOutcome outcome = Run();

    EXPECT_NE(outcome.Report.find("\r\nSMTP server: 127.0.0.1\r\nSMTP port: 2525\r\nEnable SMTP authentication \r\n"
                                  "Connect SMTP server success!\r\n\r\nPOP3 server: 192.0.2.7\r\nPOP3 port: 110\r\n"),
              std::string::npos);
    EXPECT_NE(outcome.Report.find("Webmail URL: http://10.1.2.3:6080/ \r\n"), std::string::npos);
    const std::map<std::string, ProbeCall> expectedProbes = {{"smtp", {"smtp", "127.0.0.1", 2525, false}},
                                                             {"pop3", {"pop3", "192.0.2.7", 110, false}},
                                                             {"admin", {"admin", "192.0.2.7", 6000, true}},
                                                             {"http", {"http", "10.1.2.3", 6080, false}}};
    EXPECT_EQ(probes, expectedProbes);
}

TEST_F(SetupRunTest, ClearedCheckBoxReopensTheRelayAndStillSetsTheBounceAddress)
{
    install.WriteFile("system.cfg", SystemFile({}, "1", "old@example.net"));

    const SetupOutcome outcome = Run("admin", "example.com", false);

    // Authentication was required, and the report says that it is off now.
    EXPECT_EQ(outcome.Report,
              ReportLines(Concat(NewDomainNewMailbox,
                                 ServiceLines("admin", Kept(), false,
                                              {std::string(test::RelayOpenedNote),
                                               "system.cfg's bounce address was old@example.net; this run set it "
                                               "to postmaster@example.com, as every run does."}))));
    EXPECT_TRUE(outcome.SmtpOptionWritten);
    EXPECT_EQ(install.ReadFile("system.cfg"), SystemFile({}, "0", "postmaster@example.com"));

    // Off already, it is nothing to note.
    const SetupOutcome again = Run("second", "example.com", false);
    EXPECT_TRUE(again.Notes.empty());
    EXPECT_EQ(again.Report.find("Notes:"), std::string::npos);
}

// The notes come after the folder that keeps the files, before the
// sign-ins, one line each.
TEST_F(SetupRunTest, NotesComeBetweenTheKeptFilesAndTheSignIns)
{
    std::vector<SignInCall> calls;
    environment.SignIn = SignInAnswering({{"pop3", Accepted}}, calls, probeMutex);
    install.WriteFile("system.cfg", SystemFile({{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}}, "1"));

    const SetupOutcome outcome = Run("admin", "example.com", false);

    test::ServiceReport report;
    report.Pop3User = "admin";
    report.AuthEnabled = false;
    report.BackupFolder = Kept();
    report.Notes = {std::string(test::RelayOpenedNote)};
    report.SignIns = {"POP3 127.0.0.1:110: signed in."};
    EXPECT_EQ(outcome.Report, ReportLines(Concat(NewDomainNewMailbox, test::ServiceReportLines(report))));
    EXPECT_TRUE(outcome.Succeeded());

    // A language file has its own words for them.
    install.WriteFile("language/english.ini", "[InitResult]\r\n200=Hinweise:\r\n201=%s@%s: Passwort bleibt.\r\n");
    const SetupOutcome existed = Run("admin", "example.com", false);
    EXPECT_NE(existed.Report.find("\r\nHinweise:\r\nadmin@example.com: Passwort bleibt.\r\n\r\n"), std::string::npos)
        << existed.Report;
}

// A save puts a new file in the place of the old one: another hard link of
// it keeps the text from before the run, and the notes say so.
TEST_F(SetupRunTest, FileCutOffFromItsOtherHardLinksIsNoted)
{
    const std::string users = install.ReadFile("userauth.cfg");
    std::filesystem::create_hard_link(install.PathOf("userauth.cfg"), install.PathOf("users-by-hand.cfg"));

    const SetupOutcome outcome = Run();

    test::ServiceReport report;
    report.Pop3User = "admin";
    report.BackupFolder = Kept();
    report.Notes = {
        "userauth.cfg had other hard links: they still hold its text from before this run, since a "
        "save puts a new file in its place."};
    EXPECT_EQ(outcome.Report, ReportLines(Concat(NewDomainNewMailbox, test::ServiceReportLines(report))));
    ASSERT_EQ(outcome.Changed.size(), 3U);
    EXPECT_EQ(outcome.Changed[1].File, "userauth.cfg");
    EXPECT_TRUE(outcome.Changed[1].SplitFromLinks);
    EXPECT_FALSE(outcome.Changed[0].SplitFromLinks);
    EXPECT_EQ(install.ReadFile("users-by-hand.cfg"), users);
}

TEST_F(SetupRunTest, LanguageFileOverridesReportLinesAndUnsafeFormatsFallBack)
{
    install.WriteFile("language/english.ini",
                      "[InitResult]\r\n123=Setup begins\r\n0124=not used\r\n107=Domain %s is new (100%%)\r\n"
                      "121=%s%s%s\r\n131=%n\r\n");

    const SetupOutcome outcome = Run();

    EXPECT_EQ(outcome.Report.rfind("Setup begins\r\n\r\n", 0), 0U);
    EXPECT_NE(outcome.Report.find("Domain example.com is new (100%)\r\n"), std::string::npos);
    EXPECT_NE(outcome.Report.find("The domain example.com didn't find.\r\n"), std::string::npos);
    EXPECT_NE(outcome.Report.find("Connect SMTP server success!"), std::string::npos);
    EXPECT_NE(outcome.Report.find("Bootwell finish."), std::string::npos);
}

// The report's label of a service: its name in capitals.
std::string LabelOf(std::string_view service)
{
    std::string label(service);
    for (char& c : label) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return label;
}

ProbeResult HeldBy(ProbeResult result, std::string name, long pid)
{
    result.HeldBy = PortHolder{std::move(name), pid};
    return result;
}

TEST_F(SetupRunTest, ReportEndsWithWhyEachServiceDidNotAnswer)
{
    const ProbeResult refused = ProbeResult::Failed(ProbeFailure::Refused);
    const std::string postfix = "220 mx.example.com ESMTP Postfix (Debian/GNU)";
    // Control bytes, a format's conversions and far more than a line.
    const std::string hostile = "220 \x1b[2J\r\n\x07%s%n\xff" + std::string(10000, 'A');
    const std::string hostileShown = "220 [2J%s%n" + std::string(69, 'A');
    const struct {
        const char* what;
        std::map<std::string, ProbeResult> failures;
        std::string languageFile;
        std::string heading;
        std::vector<std::string> reasons;
    } cases[] = {
        {"every service answered", {}, "", "", {}},
        {"one failed",
         {{"admin", refused}},
         "",
         "",
         {"ADMIN 127.0.0.1:6000: nothing listens there (connection refused)."}},
        {"four failed",
         {{"smtp", HeldBy(ProbeResult::Failed(ProbeFailure::ForeignGreeting, postfix), "master", 812)},
          {"pop3", ProbeResult::Failed(ProbeFailure::ConnectTimedOut)},
          {"admin", HeldBy(ProbeResult::Failed(ProbeFailure::HandshakeFailed, "wrong version number"), "inetd", 3)},
          {"http", ProbeResult::Failed(ProbeFailure::SocketError, "No route to host")}},
         "",
         "",
         {"SMTP 127.0.0.1:25 answered, but not as Bellwick Server: \"" + postfix + "\" (port held by master, pid 812).",
          "POP3 127.0.0.1:110: no answer to the connection within the time-out.",
          "ADMIN 127.0.0.1:6000: the SSL/TLS handshake failed (wrong version number) (port held by inetd, pid 3).",
          "HTTP 127.0.0.1:6080: the connection failed (No route to host)."}},
        {"every other reason",
         {{"smtp", ProbeResult::Failed(ProbeFailure::GoodbyeTimedOut)},
          {"pop3", ProbeResult::Failed(ProbeFailure::Unresolved)},
          {"admin", ProbeResult::Failed(ProbeFailure::HandshakeTimedOut)}},
         "",
         "",
         {"SMTP 127.0.0.1:25: greeted, but did not take the goodbye within the time-out.",
          "POP3 127.0.0.1:110: the host name could not be resolved.",
          "ADMIN 127.0.0.1:6000: accepted the connection, but did not finish the SSL/TLS handshake within the "
          "time-out."}},
        {"overridden texts",
         {{"admin", HeldBy(refused, "master", 812)}},
         "[InitResult]\r\n140=Warum nicht:\r\n141=%s %s:%s: niemand da%s.\r\n150=(belegt von %s, PID %s)\r\n",
         "Warum nicht:",
         {"ADMIN 127.0.0.1:6000: niemand da (belegt von master, PID 812)."}},
        {"overrides with other placeholders",
         {{"admin", HeldBy(refused, "master", 812)}},
         "[InitResult]\r\n141=%s %n refused\r\n150=(held by %s)\r\n",
         "",
         {"ADMIN 127.0.0.1:6000: nothing listens there (connection refused) (port held by master, pid 812)."}},
        {"hostile banner",
         {{"smtp", ProbeResult::Failed(ProbeFailure::ForeignGreeting, hostile)}},
         "",
         "",
         {"SMTP 127.0.0.1:25 answered, but not as Bellwick Server: \"" + hostileShown + "\"."}},
        {"hostile holder",
         {{"http", HeldBy(refused, "\x1b]0;owned\x07%s%n" + std::string(200, 'p'), 9)}},
         "",
         "",
         {"HTTP 127.0.0.1:6080: nothing listens there (connection refused) (port held by ]0;owned%s%n" +
          std::string(68, 'p') + ", pid 9)."}},
    };
    std::time_t start = AddTime;
    for (const auto& c : cases) {
        failures = c.failures;
        install.WriteFile("language/english.ini", c.languageFile);
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        environment.Primary = {};
        ++start;
        environment.Now = [start] { return start; };

        const SetupOutcome outcome = Run();

        test::ServiceReport expected;
        expected.Pop3User = "admin";
        expected.BackupFolder = test::BackupFolderOf(install.Dir(), start);
        for (const auto& [service, result] : c.failures) {
            expected.Silent.insert(LabelOf(service));
        }
        expected.Reasons = c.reasons;
        if (!c.heading.empty()) {
            expected.ReasonsHeading = c.heading;
        }
        EXPECT_EQ(outcome.Report, ReportLines(Concat(NewDomainNewMailbox, test::ServiceReportLines(expected))))
            << c.what;
        EXPECT_EQ(outcome.AllServicesAnswered, c.failures.empty()) << c.what;
        EXPECT_EQ(view.events, ViewEvents) << c.what;
    }
}

TEST_F(SetupRunTest, ProbesTheFourServicesAtOnceAndReportsThemInOrder)
{
    ProbeMeeting meeting(4);
    std::mutex metMutex;
    std::set<std::string> met;
    environment.Probe = [&](Service service, std::string_view, int) {
        if (meeting.Arrive()) {
            const std::lock_guard lock(metMutex);
            met.emplace(ServerServiceOf(service).Name);
        }
        // Each as a silent service would end.
        return ProbeResult::Failed(service == Service::Admin  ? ProbeFailure::HandshakeTimedOut
                                   : service == Service::Http ? ProbeFailure::ConnectTimedOut
                                                              : ProbeFailure::GreetingTimedOut);
    };

    const SetupOutcome outcome = Run();

    EXPECT_EQ(met, (std::set<std::string>{"smtp", "pop3", "admin", "http"}));
    test::ServiceReport expected;
    expected.Pop3User = "admin";
    expected.BackupFolder = Kept();
    expected.Silent = {"SMTP", "POP3", "ADMIN", "HTTP"};
    expected.Reasons = {"SMTP 127.0.0.1:25: accepted the connection, but sent no greeting within the time-out.",
                        "POP3 127.0.0.1:110: accepted the connection, but sent no greeting within the time-out.",
                        "ADMIN 127.0.0.1:6000: accepted the connection, but did not finish the SSL/TLS handshake "
                        "within the time-out.",
                        "HTTP 127.0.0.1:6080: no answer to the connection within the time-out."};
    EXPECT_EQ(outcome.Report, ReportLines(Concat(NewDomainNewMailbox, test::ServiceReportLines(expected))));
    EXPECT_EQ(view.events, ViewEvents);
    ASSERT_EQ(outcome.Services.size(), 4U);
    EXPECT_EQ(outcome.Services[0].Name, "smtp");
    EXPECT_EQ(outcome.Services[3].Name, "http");
}

TEST_F(SetupRunTest, ShowsWhatItWaitsForOutsideTheReportAndPutsItBackAtTheEnd)
{
    environment.ProgressInterval = 10ms;
    environment.ProbeTimeoutSeconds = 7;
    const auto answer = environment.Probe;
    constexpr std::string_view pop3Waiting = "Waiting for POP3 at 127.0.0.1:110, ";
    environment.Probe = [&](Service service, std::string_view host, int port) {
        if (service == Service::Pop3) {
            EXPECT_TRUE(view.WaitForProgress(pop3Waiting, 3));
        }
        return answer(service, host, port);
    };

    const SetupOutcome outcome = Run();

    EXPECT_EQ(outcome.Report, ReportLines(Concat(NewDomainNewMailbox, ServiceLines("admin", Kept()))));
    const std::vector<std::string> progress = view.Progress();
    ASSERT_GE(progress.size(), 4U);
    // The other services answer at once, but on a busy machine their probes
    // may run late enough that the run shows it waits for one of them too.
    for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
        EXPECT_TRUE(progress[i].starts_with("Waiting for ")) << progress[i];
        EXPECT_TRUE(progress[i].ends_with(" s of 7")) << progress[i];
    }
    EXPECT_EQ(progress.back(), "");
}

// With every service silent, the progress names each one still awaited by
// its label, then fewer as they answer; one alone is named with its place.
TEST_F(SetupRunTest, ProgressNamesEveryServiceStillAwaited)
{
    environment.ProgressInterval = 10ms;
    environment.ProbeTimeoutSeconds = 7;
    const auto answer = environment.Probe;
    const std::map<Service, std::string> awaited = {
        {Service::Smtp, "Waiting for SMTP, POP3, ADMIN, HTTP: "},
        {Service::Pop3, "Waiting for POP3, ADMIN, HTTP: "},
        {Service::Admin, "Waiting for ADMIN, HTTP: "},
        {Service::Http, "Waiting for HTTP at 127.0.0.1:6080, "},
    };
    // Each service answers once the progress has named it with those after
    // it: SMTP first, while all four are silent.
    std::mutex order;
    std::condition_variable turn;
    Service next = Service::Smtp;
    environment.Probe = [&](Service service, std::string_view host, int port) {
        {
            std::unique_lock lock(order);
            EXPECT_TRUE(turn.wait_for(lock, LongWait, [&] { return next == service; }));
        }
        EXPECT_TRUE(view.WaitForProgress(awaited.at(service), 1)) << awaited.at(service);
        {
            const std::lock_guard lock(order);
            next = static_cast<Service>(static_cast<int>(service) + 1);
        }
        turn.notify_all();
        return answer(service, host, port);
    };

    const SetupOutcome outcome = Run();

    EXPECT_TRUE(outcome.Succeeded());
    for (const std::string& progress : view.Progress()) {
        EXPECT_TRUE(progress.empty() || progress.ends_with(" s of 7")) << progress;
    }
}

// What DNS holds for the domain, as a test's table gives it: an MX that
// leads to a loopback address, no SPF and no DMARC.
DnsFindings AskTable(std::string_view domain)
{
    test::TableResolver table;
    table.Mx(domain, 10, "mail.example.com").Address("mail.example.com", "127.0.0.1");
    return DnsCheck::Run(domain, test::MachineAt({"192.0.2.2"}), table, DnsResolver::Clock::now() + LongWait);
}

// DNS is asked beside the four probes, not after them, and the run shows
// what it waits for while DNS is all that is left. Its sections come after
// the sign-ins; its findings never fail a run.
TEST_F(SetupRunTest, AsksDnsBesideTheProbesAndReportsItAfterTheSignIns)
{
    ProbeMeeting meeting(5);
    std::atomic<bool> dnsMetTheProbes = false;
    const auto answer = environment.Probe;
    environment.Probe = [&](Service service, std::string_view host, int port) {
        meeting.Arrive();
        return answer(service, host, port);
    };
    environment.SignIn = [](const SignInRequest&) { return Accepted; };
    environment.ProgressInterval = 10ms;
    environment.DnsServerName = "127.0.0.1:5353";
    environment.DnsTimeoutSeconds = 4;
    environment.DnsTriesSeconds = 3;
    std::vector<std::string> asked;
    environment.Dns = [&](std::string_view domain) {
        dnsMetTheProbes = meeting.Arrive();
        asked.emplace_back(domain);
        EXPECT_TRUE(view.WaitForProgress("Asking 127.0.0.1:5353 about example.com, ", 1));
        return AskTable(domain);
    };

    const SetupOutcome outcome = Run();

    EXPECT_TRUE(dnsMetTheProbes);
    EXPECT_EQ(asked, std::vector<std::string>{"example.com"});
    ASSERT_TRUE(outcome.Dns);
    EXPECT_TRUE(outcome.Succeeded());
    const std::string& report = outcome.Report;
    const std::size_t signIns = report.find("\r\nSigning in with the new mailbox:\r\n");
    const std::size_t dns =
        report.find("\r\n\r\nDNS for example.com:\r\nMX: mail.example.com (10) -> 127.0.0.1, a loopback address");
    const std::size_t publish =
        report.find("\r\n\r\nRecords to publish for example.com:\r\n; remove: mail.example.com. IN A 127.0.0.1\r\n");
    ASSERT_NE(signIns, std::string::npos) << report;
    ASSERT_NE(dns, std::string::npos) << report;
    ASSERT_NE(publish, std::string::npos) << PlainLineEnds(report);
    EXPECT_LT(signIns, dns);
    EXPECT_LT(dns, publish);
    EXPECT_TRUE(report.ends_with("\r\n"));
    EXPECT_TRUE(view.Progress().back().empty());
    for (const std::string& progress : view.Progress()) {
        // Where the server answers nothing, DNS ends when the tries do.
        if (progress.starts_with("Asking")) {
            EXPECT_TRUE(progress.ends_with(" s of 3")) << progress;
        }
    }
}

// The progress names when DNS's tries end for a server that answers
// nothing (the first try and its retry, twice as long), within the time
// DNS has, which the run's time-out may shorten.
TEST(SetupEnvironmentDns, TriesEndBeforeTheTimeOutTheProgressNames)
{
    const struct {
        int timeoutSeconds;
        int dnsTimeout;
        int triesEnd;
    } cases[] = {{120, 10, 6}, {10, 10, 6}, {4, 4, 3}, {2, 2, 2}, {1, 1, 1}};
    InstallContext context;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeoutSeconds);
        const SetupEnvironment environment = SetupEnvironment::For(context, c.timeoutSeconds);
        EXPECT_EQ(environment.DnsTimeoutSeconds, c.dnsTimeout);
        EXPECT_EQ(environment.DnsTriesSeconds, c.triesEnd);
    }
}

// A dry run asks no DNS server, as it probes nothing; nor is a domain that
// could not be added judged.
TEST_F(SetupRunTest, AsksNoDnsInADryRunNorForADomainThatIsNotThere)
{
    std::atomic<int> asked = 0;
    environment.Dns = [&](std::string_view domain) {
        ++asked;
        return AskTable(domain);
    };
    const CheckedForm form = test::Checked({"admin", "example.com", "secret", "secret", true});
    const DisplayTexts texts(install.PathOf("language/english.ini"));
    EXPECT_FALSE(SetupRun(environment, texts, view).Preview(form).Dns);

    install.WriteFile("domain.cfg", "not a domain table");
    const SetupOutcome outcome = Run();
    EXPECT_EQ(outcome.Domain, DomainOutcome::AddFailed);
    EXPECT_FALSE(outcome.Dns);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(outcome.Report.find("DNS for"), std::string::npos);
}

}  // namespace
}  // namespace bootwell
