#include "app/run/SetupRun.h"

#include "app/report/OutcomeJson.h"
#include "app/run/UnifiedDiff.h"
#include "install/ServerInstall.h"
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "tests/support/CheckedForms.h"
#include "tests/support/ExpectedAccessFix.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace bootwell {
namespace {

constexpr std::time_t AddTime = 1700000000;
constexpr std::string_view SecretDigest = "5ebe2294ecd0e0f08eab7690d2a6ee69";  // "secret"
const std::vector<test::ServiceSettings> Services = {{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}};

class SilentView : public ReportView {
public:
    void ShowResult(std::string_view text, bool) override { shown = text; }
    void ShowProgress(std::string_view) override {}

    std::string shown;
};

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under the folder, hidden ones and folders among them, with
// its bytes.
std::map<std::string, std::string> Everything(const std::string& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).generic_string();
        found[name] = entry.is_regular_file() ? Bytes(entry.path()) : "(folder)";
    }
    return found;
}

// The dry run's last line: the folder, found where the program found it.
std::string Installation(const ScratchFolder& folder)
{
    return "Installation: " + folder.Dir().substr(0, folder.Dir().size() - 1) +
           " (the default folder: neither bootwell's own folder nor the registry names one)\r\n";
}

// A fresh installation; services that would answer, were they asked.
class SetupRunPreviewTest : public ::testing::Test {
protected:
    static void LayOut(const ScratchFolder& folder)
    {
        folder.WriteFile("domain.cfg", test::EmptyDomainFile());
        folder.WriteFile("userauth.cfg", test::EmptyUserFile());
        folder.WriteFile("system.cfg", test::SystemFile(Services));
    }

    SetupRunPreviewTest() { LayOut(install); }

    SetupOutcome Run(bool dry, const ScratchFolder& folder,
                     const SetupForm& typed = {"admin", "example.com", "secret", "secret", true})
    {
        SetupEnvironment environment;
        environment.InstallDir = folder.Dir();
        environment.HostAddress = "127.0.0.1";
        environment.Now = [] { return AddTime; };
        environment.Probe = [this](Service, std::string_view, int) {
            ++probes;
            return ProbeResult::Success();
        };
        // As the program finds it when it starts.
        environment.Primary = PrimaryDomain(DomainTable(folder.Dir()).ReadPrimaryDomain());
        const DisplayTexts texts(folder.PathOf("language/english.ini"));
        SilentView view;
        SetupRun run(environment, texts, view);
        const CheckedForm form = test::Checked(typed);
        SetupOutcome outcome = dry ? run.Preview(form) : run.Run(form);
        EXPECT_EQ(view.shown, outcome.Report);
        return outcome;
    }

    ScratchFolder install;
    std::atomic<int> probes = 0;
};

// The diffs are of what a real run then writes, the digest masked.
TEST_F(SetupRunPreviewTest, ShowsTheDiffOfWhatTheRunWritesAndWhatItWouldDo)
{
    const SetupOutcome preview = Run(true, install);
    ScratchFolder real;
    LayOut(real);
    const SetupOutcome done = Run(false, real);

    std::string diffs;
    for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
        diffs += UnifiedDiff(file, install.ReadFile(file), real.ReadFile(file));
    }
    const std::string masked = MailboxTable::MaskPasswords(diffs, "********");
    EXPECT_NE(diffs.find(SecretDigest), std::string::npos);
    EXPECT_EQ(masked.find(SecretDigest), std::string::npos);
    EXPECT_NE(masked.find("+<password>{md5}********</password>\n"), std::string::npos);
    std::string expected;
    for (std::size_t at = 0; at < masked.size(); at = masked.find('\n', at) + 1) {
        expected += masked.substr(at, masked.find('\n', at) - at) + "\r\n";
    }
    expected +=
        "\r\nwould add the domain example.com\r\nwould add the mailbox admin@example.com\r\n"
        "would require SMTP authentication (the relay closed)\r\n" +
        Installation(install);
    EXPECT_EQ(preview.Report, expected);

    EXPECT_TRUE(preview.DryRun);
    EXPECT_TRUE(preview.Succeeded());
    EXPECT_EQ(preview.Domain, done.Domain);
    EXPECT_EQ(preview.Mailbox, done.Mailbox);
    EXPECT_EQ(preview.SmtpOptionWritten, done.SmtpOptionWritten);
    EXPECT_EQ(preview.SmtpAuthenticationInFile, done.SmtpAuthenticationInFile);
    EXPECT_EQ(preview.Pop3UserName, done.Pop3UserName);
    ASSERT_EQ(preview.Changed.size(), 3U);
    EXPECT_EQ(preview.Changed[1].File, "userauth.cfg");
    EXPECT_EQ(preview.Changed[1].Diff,
              MailboxTable::MaskPasswords(
                  UnifiedDiff("userauth.cfg", test::EmptyUserFile(), real.ReadFile("userauth.cfg")), "********"));
    EXPECT_EQ(preview.BackupFolder, "");
    EXPECT_EQ(preview.Services.size(), 0U);
}

// Every run sets the bounce address. Where system.cfg held another, the
// run's notes, the dry run's summary and the JSON of both name the two; an
// empty field or the same address (as the server compares it) lost nothing.
TEST_F(SetupRunPreviewTest, BounceAddressReplacedIsSaidInEachForm)
{
    struct Case {
        const char* name;
        std::string before;
        bool replaced;
    };
    const Case cases[] = {
        {"another address", "ops@corp.example", true},
        {"an empty field", "", false},
        {"the address it sets", "postmaster@example.com", false},
        {"the same in other letters", "Postmaster@Example.COM", false},
    };
    const std::string note =
        "system.cfg's bounce address was ops@corp.example; this run set it to "
        "postmaster@example.com, as every run does.";
    const std::string previewLine =
        "would replace the bounce address ops@corp.example with postmaster@example.com, as every run sets it\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dry;
        ScratchFolder real;
        for (const ScratchFolder* folder : {&dry, &real}) {
            LayOut(*folder);
            folder->WriteFile("system.cfg", test::SystemFile(Services, "1", c.before));
        }
        const CheckedForm form = test::Checked({"admin", "example.com", "secret", "secret", true});

        const SetupOutcome preview = Run(true, dry);
        const SetupOutcome done = Run(false, real);

        EXPECT_EQ(real.ReadFile("system.cfg"), test::SystemFile(Services, "1", "postmaster@example.com"));
        EXPECT_EQ(dry.ReadFile("system.cfg"), test::SystemFile(Services, "1", c.before));
        EXPECT_EQ(preview.Report.find(previewLine) != std::string::npos, c.replaced);
        EXPECT_EQ(done.Notes, c.replaced ? std::vector<std::string>{note} : std::vector<std::string>{});
        EXPECT_EQ(done.Report.find(note) != std::string::npos, c.replaced);
        for (const SetupOutcome* outcome : {&preview, &done}) {
            const nlohmann::json json = nlohmann::json::parse(OutcomeJson(form, *outcome));
            EXPECT_EQ(
                json["bounceAddress"],
                (nlohmann::json{{"before", c.before}, {"inFile", "postmaster@example.com"}, {"replaced", c.replaced}}));
        }
    }
}

// Another mailbox's digest stays hidden however its lines break, also where
// the diff's first lines begin inside its value.
// One process that first looks and then runs, as a script may: the dry run
// would make the first domain the primary one, and the run that follows
// still does, in the file.
TEST_F(SetupRunPreviewTest, RunAfterADryRunInOneProcessMakesTheFirstDomainPrimary)
{
    InstallContext context;
    context.InstallDir = install.Dir();
    context.HostAddress = "127.0.0.1";
    context.Primary = PrimaryDomain(DomainTable(install.Dir()).ReadPrimaryDomain());
    SetupEnvironment environment = SetupEnvironment::For(context);
    environment.Now = [] { return AddTime; };
    environment.Probe = [](Service, std::string_view, int) { return ProbeResult::Success(); };
    environment.SignIn = {};
    environment.Relay = {};
    const DisplayTexts texts(install.PathOf("language/english.ini"));
    SilentView view;
    SetupRun run(environment, texts, view);
    const CheckedForm form = test::Checked({"admin", "example.com", "secret", "secret", true});

    const SetupOutcome preview = run.Preview(form);
    const SetupOutcome done = run.Run(form);

    EXPECT_EQ(preview.Primary.Name(), "example.com");
    EXPECT_TRUE(done.Succeeded());
    EXPECT_EQ(done.Primary.Name(), "example.com");
    EXPECT_EQ(install.ReadFile("domain.cfg"),
              test::DomainFile("  <domain>\r\n" + test::DomainItem("example.com", "1", "1") + "</domain>\r\n"));
    EXPECT_EQ(DomainTable(install.Dir()).ReadPrimaryDomain(), "example.com");
    EXPECT_NE(install.ReadFile("system.cfg").find("postmaster@example.com"), std::string::npos);
}

TEST_F(SetupRunPreviewTest, DiffShowsNoDigestWhereverItsLinesBreak)
{
    constexpr std::string_view OtherDigest = "0123456789abcdef0123456789abcdef";
    const std::string other = "<item>\r\n<name>other</name>\r\n<domain/>\r\n<password>\r\n{md5}" +
                              std::string(OtherDigest) + "\r\n</password>\r\n</item>\r\n";
    install.WriteFile("userauth.cfg", test::UserFile("  <user>\r\n" + other + "</user>\r\n"));

    const SetupOutcome preview = Run(true, install);

    ASSERT_EQ(preview.Changed.size(), 3U);
    const std::string& diff = preview.Changed[1].Diff;
    EXPECT_EQ(diff.find(OtherDigest), std::string::npos) << diff;
    EXPECT_EQ(preview.Report.find(OtherDigest), std::string::npos);
    EXPECT_NE(diff.find("\n {md5}********\n </password>\n </item>\n+<item>\n"), std::string::npos) << diff;
}

TEST_F(SetupRunPreviewTest, WritesMakesAndProbesNothing)
{
    // An earlier run's backup among the files.
    Run(false, install, {"first", "example.com", "secret", "secret", true});
    const std::map<std::string, std::string> before = Everything(install.Dir());
    probes = 0;

    for (const SetupForm& form : {SetupForm{"admin", "other.org", "secret", "secret", false},
                                  SetupForm{"first", "example.com", "secret", "secret", true}}) {
        Run(true, install, form);
    }

    EXPECT_EQ(Everything(install.Dir()), before);
    EXPECT_EQ(probes, 0);
}

TEST_F(SetupRunPreviewTest, SetupThatIsDoneAlreadyWouldChangeNothing)
{
    Run(false, install);

    const SetupOutcome preview = Run(true, install);

    EXPECT_EQ(preview.Report,
              "the domain example.com exists\r\nthe mailbox admin@example.com exists\r\n"
              "SMTP authentication is required already\r\nwould change no file\r\n" +
                  Installation(install));
    EXPECT_TRUE(preview.Succeeded());
    EXPECT_TRUE(preview.Changed.empty());

    const SetupOutcome reopened = Run(true, install, {"admin", "example.com", "secret", "secret", false});
    EXPECT_NE(reopened.Report.find("\r\nwould turn SMTP authentication off (the relay open)\r\n"), std::string::npos);
    ASSERT_EQ(reopened.Changed.size(), 1U);
    EXPECT_EQ(reopened.Changed[0].File, "system.cfg");
}

TEST_F(SetupRunPreviewTest, DomainAtItsMailboxLimitWouldRefuseTheMailbox)
{
    std::string item = test::DomainItem("example.com", "1", "10");
    item.replace(item.find("<mailboxtotal>0"), 15, "<mailboxtotal>10");
    install.WriteFile("domain.cfg", test::DomainFile("  <domain>\r\n" + item + "</domain>\r\n"));

    const SetupOutcome preview = Run(true, install);

    EXPECT_EQ(preview.Mailbox, MailboxOutcome::LimitReached);
    EXPECT_NE(preview.Report.find("the domain example.com exists\r\n"
                                  "would not add the mailbox admin@example.com: the domain's limits are reached\r\n"),
              std::string::npos)
        << preview.Report;
}

// The dry run comes to the outcome the run would: a file the save would
// refuse fails it, with the reason the run would give.
TEST_F(SetupRunPreviewTest, ChangeThatCouldNotBeSavedFailsTheDryRunAndSaysWhy)
{
    const auto failing = test::SaveFaults().front().Arm(install.PathOf("userauth.cfg"));

    const SetupOutcome preview = Run(true, install);

    EXPECT_FALSE(preview.Succeeded());
    EXPECT_EQ(preview.Mailbox, MailboxOutcome::AddFailed);
    ASSERT_EQ(preview.NotSaved.size(), 1U);
    EXPECT_EQ(preview.NotSaved[0].Problem.Error, FileError::AccessDenied);
    EXPECT_NE(preview.Report.find("\r\nwould fail to add the mailbox admin@example.com\r\n"), std::string::npos);
    EXPECT_TRUE(
        preview.Report.ends_with("\r\n\r\nWhy a change would not be saved:\r\nuserauth.cfg: permission denied. " +
                                 test::ExpectedAccessFix("userauth.cfg", install.PathOf("userauth.cfg")) + "\r\n"))
        << preview.Report;
}

// Where the real run could keep no copy of a file, it would change
// nothing: the dry run says so, with the reason the run would give.
TEST_F(SetupRunPreviewTest, BackupThatCouldNotBeKeptFailsTheDryRunAsTheRun)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<test::FailingFileSystem>(const ScratchFolder&)> plant;
    } cases[] = {
        {"bootwell-backup is a file",
         [](const ScratchFolder& folder) -> std::unique_ptr<test::FailingFileSystem> {
             folder.WriteFile("bootwell-backup", "a file where the folder belongs");
             return nullptr;
         }},
        {"bootwell-backup may not be written",
         [](const ScratchFolder& folder) {
             folder.WriteFile("bootwell-backup/notes.txt", "mine");
             auto files = std::make_unique<test::FailingFileSystem>();
             files->FailUnder(test::FailingFileSystem::Call::OpenForWriting, folder.PathOf("bootwell-backup"));
             files->FailUnder(test::FailingFileSystem::Call::MakeFolder, folder.PathOf("bootwell-backup"));
             return files;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dry;
        LayOut(dry);
        ScratchFolder real;
        LayOut(real);
        SetupOutcome preview;
        SetupOutcome done;
        {
            const auto failing = c.plant(dry);
            preview = Run(true, dry);
        }
        {
            const auto failing = c.plant(real);
            done = Run(false, real);
        }

        EXPECT_FALSE(preview.Succeeded());
        ASSERT_EQ(preview.NotSaved.size(), 3U);
        EXPECT_EQ(preview.NotSaved[0].Problem.Error, FileError::BackupFailed);
        const std::string why = preview.Report.substr(preview.Report.find("\r\nWhy a change would not be saved:"));
        const std::string whyNot = done.Report.substr(done.Report.find("\r\nWhy a change was not saved:"));
        EXPECT_EQ(why.substr(why.find(":\r\n")), whyNot.substr(whyNot.find(":\r\n")));
    }
}

TEST_F(SetupRunPreviewTest, LanguageFileOverridesItsLines)
{
    install.WriteFile("language/english.ini",
                      "[InitResult]\r\n175=Domain %s would be new\r\n188=Warum nicht:\r\n"
                      "178=%s%s%s\r\n");
    const auto failing = test::SaveFaults().front().Arm(install.PathOf("system.cfg"));

    const SetupOutcome preview = Run(true, install);

    EXPECT_NE(preview.Report.find("\r\nDomain example.com would be new\r\nwould add the mailbox admin@example.com\r\n"
                                  "would fail to set SMTP authentication\r\n" +
                                  Installation(install) + "\r\nWarum nicht:\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace bootwell
