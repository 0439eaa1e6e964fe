// The built bootwell, copied into a temporary installation, run unattended
// against the stand-in services on loopback; and beside it the Windows
// build's console form, run under Wine.
#include "app/cli/CommandLine.h"
#include "app/cli/Unattended.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ExpectedReport.h"
#include "tests/support/PluginFormat.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/SilentServices.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/LocalPorts.h"
#include "tools/standin/StandIn.h"

#include "path/FilePath.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

namespace bootwell {
namespace {

using test::Concat;
using test::PlainLines;

constexpr std::string_view SecretDigest = "{md5}5ebe2294ecd0e0f08eab7690d2a6ee69";  // "secret"

// The wizard looks its own host name up. The tests run only where that
// answer comes from /etc/hosts and is a loopback address, so that no query
// and no probe ever leaves this machine.
std::optional<std::string> HostAddressFromHostsFile()
{
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return std::nullopt;
    }
    std::ifstream hosts("/etc/hosts");
    std::string line;
    while (std::getline(hosts, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string address;
        std::string alias;
        fields >> address;
        while (fields >> alias) {
            if (alias == name.data()) {
                return address.rfind("127.", 0) == 0 ? std::optional(address) : std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// What a program at a terminal of its own showed until it ended, once
// `typed` was typed at its `prompt`, and its exit code.
struct TerminalSession {
    int ExitCode = -1;
    std::string Shown;
};

TerminalSession TypeAtPrompt(const std::string& path, const std::vector<std::string>& arguments,
                             std::string_view prompt, std::string_view typed)
{
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    TerminalSession session;
    if (child < 0) {
        return session;
    }
    // A guard against a program that never ends, not a measure of it.
    constexpr int GuardMilliseconds = 30000;
    bool typedYet = false;
    pollfd reading{terminal, POLLIN, 0};
    while (poll(&reading, 1, GuardMilliseconds) > 0) {
        std::array<char, 1024> buffer{};
        const ssize_t n = read(terminal, buffer.data(), buffer.size());
        if (n <= 0) {
            break;  // the terminal's other side is gone with the program
        }
        session.Shown.append(buffer.data(), static_cast<std::size_t>(n));
        if (!typedYet && session.Shown.find(prompt) != std::string::npos) {
            typedYet = write(terminal, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
        }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    session.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return session;
}

// A run asks no DNS server unless the test gives it one: never the
// machine's own resolvers.
std::vector<std::string> NoDnsUnlessGiven(std::vector<std::string> arguments)
{
    const auto given = [&arguments](std::string_view option) {
        return std::find_if(arguments.begin(), arguments.end(), [option](const std::string& argument) {
                   return argument.starts_with(option);
               }) != arguments.end();
    };
    if (given("--unattended") && !given("--dns-server") && !given("--no-dns")) {
        arguments.emplace_back("--no-dns");
    }
    return arguments;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostAddress = HostAddressFromHostsFile();
        if (!hostAddress) {
            GTEST_SKIP() << "this machine's name does not resolve to loopback through /etc/hosts";
        }
        std::filesystem::copy_file(BOOTWELL_BINARY, install.PathOf("bootwell"));
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        // A port found unused may be taken before the stand-in binds it, as
        // the local end of another test's connection: then others are tried.
        constexpr int PortRounds = 5;
        std::string error;
        for (int round = 0; round < PortRounds && !standIn; ++round) {
            ports = {UnusedLoopbackPort(), UnusedLoopbackPort(), UnusedLoopbackPort(), UnusedLoopbackPort()};
            // Started as a server that took a closed relay at its start, as
            // one restarted after a run would; the file is then as new.
            install.WriteFile("system.cfg", SystemFile("1", ""));
            standIn = StandIn::Start(install.Dir(), log.get(), error);
        }
        ASSERT_TRUE(standIn) << error;
        install.WriteFile("system.cfg", SystemFile("0", ""));
    }

    std::string SystemFile(std::string_view sendauth, std::string_view bounce) const
    {
        return test::SystemFile({{"smtp", std::to_string(ports.Smtp), "127.0.0.1"},
                                 {"pop3", std::to_string(ports.Pop3), "127.0.0.1"},
                                 {"admin", std::to_string(ports.Admin), "127.0.0.1"},
                                 {"http", std::to_string(ports.Http), "127.0.0.1"}},
                                sendauth, bounce);
    }

    test::ProgramResult Run(std::vector<std::string> arguments, std::string_view input = "secret\n",
                            const std::vector<test::EnvironmentChange>& environment = {})
    {
        before = std::time(nullptr);
        test::ProgramResult result =
            test::RunProgram(install.PathOf("bootwell"), NoDnsUnlessGiven(arguments), input, environment);
        after = std::time(nullptr);
        return result;
    }

    // A mailbox the run added signs in at POP3, and at SMTP where the run
    // required authentication; a run that changed files names the folder
    // that keeps them.
    std::vector<std::string> Services(bool authEnabled = true, std::string backupFolder = {},
                                      bool newMailbox = true) const
    {
        return test::ServiceReportLines(Report(authEnabled, std::move(backupFolder), newMailbox));
    }

    test::ServiceReport Report(bool authEnabled = true, std::string backupFolder = {}, bool newMailbox = true) const
    {
        test::ServiceReport report;
        report.Ports = ports;
        report.Pop3User = "admin";
        report.AuthEnabled = authEnabled;
        report.BackupFolder = std::move(backupFolder);
        if (newMailbox) {
            report.SignIns = {"POP3 127.0.0.1:" + std::to_string(ports.Pop3) + ": signed in."};
            if (authEnabled) {
                report.SignIns.push_back("SMTP 127.0.0.1:" + std::to_string(ports.Smtp) + ": signed in.");
            }
        }
        if (authEnabled) {
            report.Relay = test::RelayClosedLines(ports.Smtp);
        }
        return report;
    }

    // The newest run's folder in bootwell-backup/, named by a time within
    // the last run.
    std::string LastKept() const
    {
        const std::vector<std::string> runs = test::KeptRuns(install.Dir());
        if (runs.empty()) {
            ADD_FAILURE() << "no run kept its files";
            return {};
        }
        // A run within the second of one taken back has -2 after its
        // stamp: it never takes the name of that one.
        bool withinRun = false;
        for (std::time_t t = before; t <= after; ++t) {
            withinRun = withinRun || runs.back().starts_with(test::BackupFolderOf(install.Dir(), t));
        }
        EXPECT_TRUE(withinRun) << runs.back();
        return runs.back();
    }

    // userauth.cfg with its one mailbox, whose lastvisittime must fall
    // within the run.
    void ExpectOneMailbox() const
    {
        const std::string users = install.ReadFile("userauth.cfg");
        const std::size_t at = users.find("<lastvisittime>") + 15;
        const std::time_t added = std::stoll(users.substr(at, users.find('<', at) - at));
        EXPECT_GE(added, before);
        EXPECT_LE(added, after);
        EXPECT_EQ(users, test::UserFile("  <user>\r\n" + test::NewMailboxItem("admin", "", SecretDigest, added) +
                                        "</user>\r\n"));
    }

    // The line after a run's report that names the installation it worked
    // on, found as the program's own folder.
    std::string Worked() const
    {
        return "\nInstallation: " + install.Dir().substr(0, install.Dir().size() - 1) +
               " (bootwell's own folder, which holds the server's files)\n";
    }

    const std::vector<std::string> freshArguments = {"--unattended", "--mailbox",   "Admin",
                                                     "--domain",     "example.com", "--no-dns"};
    ScratchFolder install;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log{std::fopen("/dev/null", "w"), &std::fclose};
    std::optional<std::string> hostAddress;
    test::ServicePorts ports;
    std::unique_ptr<StandIn> standIn;
    std::time_t before = 0;
    std::time_t after = 0;
};

TEST_F(EndToEndTest, FreshInstallationIsSetUpAndEveryServiceAnswers)
{
    const test::ProgramResult result = Run(freshArguments);

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out,
              PlainLines(Concat(test::NewDomainAndMailboxLines("admin", "example.com"), Services(true, LastKept()))) +
                  Worked());
    EXPECT_EQ(install.ReadFile("domain.cfg"),
              test::DomainFile("  <domain>\r\n" + test::DomainItem("example.com", "1", "1") + "</domain>\r\n"));
    ExpectOneMailbox();
    EXPECT_EQ(install.ReadFile("system.cfg"), SystemFile("1", "postmaster@example.com"));
}

TEST_F(EndToEndTest, SecondRunWithTheSameInputFindsEverythingAndChangesNoTable)
{
    ASSERT_EQ(Run(freshArguments).ExitCode, 0);
    const std::string domains = install.ReadFile("domain.cfg");
    const std::string users = install.ReadFile("userauth.cfg");

    const test::ProgramResult result = Run(freshArguments);

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    // The password typed this time was not stored: the report says so.
    test::ServiceReport report = Report(true, {}, false);
    report.Notes = {test::MailboxExistedNote("admin", "example.com")};
    EXPECT_EQ(result.Out, PlainLines(Concat(test::ExistingDomainAndMailboxLines("admin", "example.com"),
                                            test::ServiceReportLines(report))) +
                              Worked());
    EXPECT_EQ(install.ReadFile("domain.cfg"), domains);
    EXPECT_EQ(install.ReadFile("userauth.cfg"), users);
}

TEST_F(EndToEndTest, FormErrorGoesToStandardErrorAndTouchesNothing)
{
    const test::ProgramResult result = Run({"--unattended", "--mailbox", "ad min", "--domain", "example.com"});

    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err,
              "Mailbox name contains invaild char(s)!\nbootwell: --mailbox 'ad min': a mailbox name takes "
              "only ASCII letters, digits, '.', '_' and '-'\n");
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
    EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
    EXPECT_EQ(install.ReadFile("system.cfg"), SystemFile("0", ""));

    const test::ProgramResult emptyPassword = Run(freshArguments, "\n");
    EXPECT_EQ(emptyPassword.ExitCode, 2);
    EXPECT_EQ(emptyPassword.Err, "Password can not be empty!\n");

    // Standard input that ends at once, as from /dev/null, gave none at all.
    const test::ProgramResult noPassword = Run(freshArguments, "");
    EXPECT_EQ(noPassword.ExitCode, 2);
    EXPECT_EQ(noPassword.Out, "");
    EXPECT_EQ(noPassword.Err, "bootwell: no password on standard input\n");
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
}

// A folder without any of the server's files has no server to set up: one
// line says so, and nothing is probed, written or kept. (Without the
// server's files beside it, the wizard's own folder is not the installation:
// it is named.)
TEST_F(EndToEndTest, FolderWithoutTheServerSaysSoAndDoesNothing)
{
    for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
        std::filesystem::remove(install.PathOf(file));
    }
    for (const char* extra : {"", "--dry-run", "--json"}) {
        SCOPED_TRACE(extra);
        std::vector<std::string> arguments = freshArguments;
        arguments.emplace_back("--install-dir=" + install.Dir());
        if (*extra != '\0') {
            arguments.emplace_back(extra);
        }

        const test::ProgramResult result = Run(arguments);

        const std::string line = "bootwell: no Bellwick server in " +
                                 install.Dir().substr(0, install.Dir().size() - 1) +
                                 " (as --install-dir names it): domain.cfg, userauth.cfg and system.cfg are missing; "
                                 "nothing was changed";
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Err, line + "\n");
        // A script that asked for JSON gets JSON, with the reason.
        if (std::string_view(extra) == "--json") {
            const nlohmann::json json = nlohmann::json::parse(result.Out);
            EXPECT_EQ(json.at("noServer"), true);
            EXPECT_EQ(json.at("installDir"), install.Dir());
            EXPECT_EQ(json.at("installFound"), "install-dir");
            EXPECT_EQ(json.at("report"), line + "\n");
        } else {
            EXPECT_EQ(result.Out, "");
        }
        EXPECT_EQ(test::FilesIn(install.Dir()), (std::set<std::string>{"bootwell"}));
    }

    // One file of the three makes a server, if a broken one: the run goes
    // on and says what is wrong with the others.
    install.WriteFile("system.cfg", SystemFile("0", ""));
    const test::ProgramResult broken = Run(freshArguments);
    EXPECT_EQ(broken.ExitCode, 1);
    EXPECT_NE(broken.Out.find("\ndomain.cfg: the file is missing.\n"), std::string::npos) << broken.Out;
}

// A domain no mail can reach gets the dialog's message, then a line that
// names the option, the value as given and the rule it breaks.
TEST_F(EndToEndTest, DomainThatCannotExistIsNamedWithTheRuleItBreaks)
{
    const struct {
        const char* domain;
        const char* message;
        const char* rule;
    } cases[] = {
        {"exa-.com", "Mailbox name contains invaild char(s)!", "a label may not end with '-'"},
        {"M\u00fcller..example", "Mailbox name contains invaild char(s)!",
         "a label may not be empty (no '.' first, last or twice in a row)"},
        {"xn--zz.example", "Mailbox name contains invaild char(s)!",
         "a label that begins with 'xn--' must be the ASCII form of an IDNA name"},
        {"caf\xe9.example", "Mailbox name contains invaild char(s)!", "the name has no ASCII form under IDNA 2008"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.\u00e9t\u00e9.example",
         "Domain name is longer than 64 characters in its ASCII form!",
         "the name may not be longer than 64 characters in its ASCII form"},
    };
    for (const auto& c : cases) {
        const test::ProgramResult result = Run({"--unattended", "--mailbox", "admin", "--domain", c.domain});

        EXPECT_EQ(result.ExitCode, 2) << c.domain;
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, std::string(c.message) + "\nbootwell: --domain '" + c.domain + "': " + c.rule + "\n");
    }
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
    EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
    EXPECT_EQ(install.ReadFile("system.cfg"), SystemFile("0", ""));
}

// A mailbox the server cannot store gets the dialog's message, then a line
// that names the option and the characters a mailbox takes; one typed as a
// whole address is told where its domain goes. A domain left blank is
// named, where the dialog's message names the mailbox.
TEST_F(EndToEndTest, NameThatCannotBeStoredIsNamedWithTheRuleItBreaks)
{
    const std::string invalid = "Mailbox name contains invaild char(s)!\n";
    const std::string rule = "a mailbox name takes only ASCII letters, digits, '.', '_' and '-'";
    const struct {
        const char* mailbox;
        const char* domain;
        std::string err;
    } cases[] = {
        {"ad min", "example.com", invalid + "bootwell: --mailbox 'ad min': " + rule + "\n"},
        {"j\u00fcrgen", "example.com", invalid + "bootwell: --mailbox 'j\u00fcrgen': " + rule + "\n"},
        {"ad/min", "example.com", invalid + "bootwell: --mailbox 'ad/min': " + rule + "\n"},
        {"admin@example.com", "example.com",
         invalid + "bootwell: --mailbox 'admin@example.com': " + rule +
             "; the domain goes in --domain: --mailbox admin --domain example.com\n"},
        {"admin", " ", "Mailbox name can not be empty!\nbootwell: --domain ' ': the domain can not be empty\n"},
    };
    for (const auto& c : cases) {
        const test::ProgramResult result = Run({"--unattended", "--mailbox", c.mailbox, "--domain", c.domain});

        EXPECT_EQ(result.ExitCode, 2) << c.mailbox;
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, c.err);
    }
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
    EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
}

// A password with a NUL byte, or given as UTF-16 (as PowerShell 5.1's '>'
// writes a file), is refused with its reason; a UTF-8 byte-order mark
// before it (as Notepad saves a file) is no part of it.
TEST_F(EndToEndTest, PasswordThatCannotBeReadIsRefusedAndTouchesNothing)
{
    const struct {
        std::string input;
        std::string err;
    } cases[] = {
        {std::string("a\0b\n", 4), "bootwell: the password contains a NUL byte\n"},
        {std::string("\xFF\xFEs\0e\0c\0\r\0\n\0", 12),
         "bootwell: the password on standard input is UTF-16 text (it begins with a UTF-16 byte-order mark); give it "
         "as UTF-8 or ANSI text\n"},
    };
    for (const auto& c : cases) {
        const test::ProgramResult result = Run(freshArguments, c.input);

        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, c.err);
        EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
        EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
        EXPECT_EQ(install.ReadFile("system.cfg"), SystemFile("0", ""));
    }

    const test::ProgramResult marked = Run(freshArguments, "\xEF\xBB\xBFsecret\r\n");
    EXPECT_EQ(marked.ExitCode, 0) << marked.Err;
    ExpectOneMailbox();
}

// A name the records cannot hold is refused before a password is asked
// for: with no input at all, the name is still the reason given.
TEST_F(EndToEndTest, NameTooLongIsRefusedBeforeThePasswordIsRead)
{
    const std::string tooLong(65, 'a');
    const struct {
        const char* option;
        std::vector<std::string> arguments;
    } cases[] = {
        {"--mailbox", {"--unattended", "--mailbox", tooLong, "--domain", "example.com"}},
        {"--domain", {"--unattended", "--mailbox", "admin", "--domain", tooLong + ".com"}},
    };
    for (const auto& c : cases) {
        const test::ProgramResult result = Run(c.arguments, "");

        EXPECT_EQ(result.ExitCode, 2) << c.option;
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, std::string("bootwell: ") + c.option + " is longer than 64 characters\n");
    }
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
}

// Every service answers, but the report cannot be written: that is no success.
TEST_F(EndToEndTest, ReportThatCannotBeWrittenFailsTheRun)
{
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "report");
        std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" >/dev/full", install.PathOf("bootwell")};
        arguments.insert(arguments.end(), freshArguments.begin(), freshArguments.end());
        if (json) {
            arguments.emplace_back("--json");
        }
        const test::ProgramResult result = test::RunProgram("/bin/sh", arguments, "secret\n");

        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Err, "bootwell: cannot write to standard output: No space left on device\n");
    }
}

// A named pipe where domain.cfg should be: the run does not wait for a
// writer that never comes, and says what is wrong with the file.
TEST_F(EndToEndTest, NamedPipeInPlaceOfAFileIsNamedAndTheRunGoesOn)
{
    std::filesystem::remove(install.PathOf("domain.cfg"));
    ASSERT_EQ(mkfifo(install.PathOf("domain.cfg").c_str(), 0600), 0);

    const test::ProgramResult result = Run(freshArguments);

    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Out.find("Add new domain example.com failure.\n"), std::string::npos);
    EXPECT_NE(result.Out.find("\nWhy a change was not saved:\ndomain.cfg: not a regular file.\n"
                              "userauth.cfg: the mailbox needs its domain, which could not be added.\n"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::is_fifo(install.PathOf("domain.cfg")));
    EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
}

// Typed in Unicode on a UTF-8 command line, the domain is set up in the
// ASCII form the server and mail clients use.
TEST_F(EndToEndTest, DomainTypedInUnicodeIsSetUpInItsAsciiForm)
{
    const test::ProgramResult result =
        Run({"--unattended", "--mailbox", "admin", "--domain", "b\u00fccher.example", "--open-relay"});

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, PlainLines(Concat(test::NewDomainAndMailboxLines("admin", "xn--bcher-kva.example"),
                                            Services(false, LastKept()))) +
                              Worked());
    EXPECT_NE(install.ReadFile("domain.cfg").find("<domain>xn--bcher-kva.example</domain>"), std::string::npos);
    EXPECT_EQ(install.ReadFile("system.cfg"), SystemFile("0", "postmaster@xn--bcher-kva.example"));
}

TEST_F(EndToEndTest, ClearedCheckBoxOpensTheRelay)
{
    std::vector<std::string> arguments = freshArguments;
    arguments.push_back("--open-relay");

    const test::ProgramResult result = Run(arguments);

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out,
              PlainLines(Concat(test::NewDomainAndMailboxLines("admin", "example.com"), Services(false, LastKept()))) +
                  Worked());
    EXPECT_EQ(install.ReadFile("system.cfg"), SystemFile("0", "postmaster@example.com"));
}

TEST_F(EndToEndTest, MissingSystemSettingsAreReportedAndTheRunFails)
{
    std::filesystem::remove(install.PathOf("system.cfg"));
    // Without settings the services are probed at their default ports on
    // this host's (loopback) address; the stand-in is not there.
    standIn->Stop();
    for (const int port : {25, 110, 6000, 6080}) {
        if (!NothingListensOn(static_cast<uint16_t>(port))) {
            GTEST_SKIP() << "something listens on port " << port << " of this machine";
        }
    }

    const test::ProgramResult result = Run(freshArguments);

    const std::string& host = *hostAddress;
    const std::string error = "Geting service config parameter occurs error!";
    const std::vector<std::string> services = {error,
                                               "SMTP server: " + host,
                                               "SMTP port: 25",
                                               "Disable SMTP authentication ",
                                               "Connect SMTP server failure!",
                                               "",
                                               error,
                                               "POP3 server: " + host,
                                               "POP3 port: 110",
                                               "POP3 user: admin",
                                               "POP3 password: ********",
                                               "Connect POP3 server failure!",
                                               "",
                                               error,
                                               "ADMIN server: " + host,
                                               "ADMIN port: 6000",
                                               "Connect ADMIN server failure!",
                                               "",
                                               error,
                                               "Webmail URL: http://" + host + ":6080/ ",
                                               "Connect HTTP server failure!",
                                               "",
                                               "Bootwell finish.",
                                               "",
                                               "You can test the mailbox using Outlook Express, Parlo, etc.",
                                               "=========================================",
                                               "SMTP server: " + host,
                                               "SMTP port: 25",
                                               "Disable SMTP authentication ",
                                               "POP3 server: " + host,
                                               "POP3 port: 110",
                                               "POP3 user: admin",
                                               "POP3 password: ********",
                                               "Webmail URL: http://" + host + ":6080/ ",
                                               "",
                                               "Files before this run: " + LastKept(),
                                               "",
                                               "Why a change was not saved:",
                                               "system.cfg: the file is missing.",
                                               "",
                                               "Why a service did not answer:",
                                               "SMTP " + host + ":25: nothing listens there (connection refused).",
                                               "POP3 " + host + ":110: nothing listens there (connection refused).",
                                               "ADMIN " + host + ":6000: nothing listens there (connection refused).",
                                               "HTTP " + host + ":6080: nothing listens there (connection refused)."};
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out,
              PlainLines(Concat(test::NewDomainAndMailboxLines("admin", "example.com"), services)) + Worked());
    EXPECT_FALSE(install.Exists("system.cfg"));
    ExpectOneMailbox();
}

// Installed, the wizard lies in the server's folder and /usr/bin holds a
// symbolic link to it: started through links, absolute or relative, it
// still sets up the folder it lives in, not the folder of the link.
TEST_F(EndToEndTest, StartedThroughSymbolicLinksItSetsUpItsOwnFolder)
{
    const ScratchFolder elsewhere;
    elsewhere.WriteFile("domain.cfg", test::EmptyDomainFile());
    std::filesystem::create_symlink(install.PathOf("bootwell"), elsewhere.PathOf("wizard"));
    std::filesystem::create_symlink("wizard", elsewhere.PathOf("bootwell"));

    const test::ProgramResult result = test::RunProgram(elsewhere.PathOf("bootwell"), freshArguments, "secret\n");

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(install.ReadFile("domain.cfg"),
              test::DomainFile("  <domain>\r\n" + test::DomainItem("example.com", "1", "1") + "</domain>\r\n"));
    EXPECT_EQ(elsewhere.ReadFile("domain.cfg"), test::EmptyDomainFile());
}

TEST_F(EndToEndTest, ServicesThatDoNotAnswerAreExplainedAfterTheSummary)
{
    standIn->Stop();

    const test::ProgramResult result = Run(freshArguments);

    // Nothing answered, so nothing was signed in at.
    test::ServiceReport report = Report(true, LastKept(), false);
    report.Silent = {"SMTP", "POP3", "ADMIN", "HTTP"};
    // Nor was the relay tested.
    report.Relay = std::vector<std::string>();
    const auto refused = [](std::string_view label, int port) {
        return std::string(label) + " 127.0.0.1:" + std::to_string(port) +
               ": nothing listens there (connection refused).";
    };
    report.Reasons = {refused("SMTP", ports.Smtp), refused("POP3", ports.Pop3), refused("ADMIN", ports.Admin),
                      refused("HTTP", ports.Http)};
    EXPECT_EQ(result.ExitCode, 1);
    // Standard error is no terminal here: no progress on it.
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, PlainLines(Concat(test::NewDomainAndMailboxLines("admin", "example.com"),
                                            test::ServiceReportLines(report))) +
                              Worked());
}

// Silent services hold the run no longer than --timeout: the four probes
// give up together within it.
TEST_F(EndToEndTest, TimeoutIsWhatSilentServicesAreGiven)
{
    const test::SilentServices silent;
    ASSERT_TRUE(silent.Listening()) << silent.Error();
    const std::string port = silent.Port();
    install.WriteFile("system.cfg", silent.SystemFile());
    std::vector<std::string> arguments = freshArguments;
    arguments.insert(arguments.end(), {"--timeout", "1"});

    const test::ProgramResult result = Run(arguments);

    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    for (const std::string& line :
         {"SMTP 127.0.0.1:" + port + ": accepted the connection, but sent no greeting within the time-out",
          "POP3 127.0.0.1:" + port + ": accepted the connection, but sent no greeting within the time-out",
          "ADMIN 127.0.0.1:" + port +
              ": accepted the connection, but did not finish the SSL/TLS handshake within the time-out"}) {
        EXPECT_NE(result.Out.find("\n" + line), std::string::npos) << result.Out;
    }
}

// Ctrl-C at the password prompt of a terminal: nothing was asked of the
// server yet, so nothing changed; it is no missing password either.
TEST_F(EndToEndTest, CtrlCAtThePasswordPromptChangesNothing)
{
    const TerminalSession session = TypeAtPrompt(install.PathOf("bootwell"), freshArguments, "Password: ", "\x03");

    EXPECT_EQ(session.ExitCode, 130) << session.Shown;
    // The terminal itself shows "^C" where the key came before the echo
    // was turned off.
    EXPECT_TRUE(session.Shown.starts_with("Password: ")) << session.Shown;
    EXPECT_TRUE(session.Shown.ends_with("\r\nbootwell: interrupted; nothing was changed\r\n")) << session.Shown;
    EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
    EXPECT_FALSE(install.Exists("bootwell-backup"));
}

// SIGINT or SIGTERM while the probes wait for silent services: the run
// ends at once, not when the time-out runs out, says what it saved and
// that --undo takes it back, and exits as shells expect of the signal.
TEST_F(EndToEndTest, SignalDuringTheProbesEndsTheRunAndSaysWhatItSaved)
{
    const test::SilentServices silent;
    ASSERT_TRUE(silent.Listening()) << silent.Error();
    const std::string settings = silent.SystemFile();
    const struct {
        test::StopRequest request;
        int exitCode;
    } cases[] = {{test::StopRequest::Interrupt, 130}, {test::StopRequest::Terminate, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        install.WriteFile("system.cfg", settings);
        // Were the signal lost, the run would end only after a minute, and
        // as a failed run.
        std::vector<std::string> arguments = freshArguments;
        arguments.insert(arguments.end(), {"--timeout", "60"});
        bool asked = false;
        before = std::time(nullptr);

        // The first service's block is shown while its probe waits.
        const test::ProgramResult result = test::RunProgramAndStop(
            install.PathOf("bootwell"), arguments, "secret\n", {"\nSMTP server: 127.0.0.1\n", c.request, {}}, asked);
        after = std::time(nullptr);

        ASSERT_TRUE(asked) << result.Out;
        EXPECT_EQ(result.ExitCode, c.exitCode) << result.Err;
        EXPECT_EQ(result.Err,
                  "bootwell: interrupted after saving domain.cfg, userauth.cfg and system.cfg; "
                  "bootwell --undo takes that back (the files as they were are kept in " +
                      LastKept() + ")\n");
        EXPECT_EQ(result.Out.find("Bootwell finish."), std::string::npos);
        ExpectOneMailbox();

        const test::ProgramResult undo = Run({"--undo"}, "");
        EXPECT_EQ(undo.ExitCode, 0) << undo.Err;
        EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
        EXPECT_EQ(install.ReadFile("system.cfg"), settings);
    }
}

// Interrupted (Ctrl-C, SIGTERM, SIGHUP) while it waits for silent services, the
// check says so at once in the form asked for and exits as UNKNOWN; also
// when the shell that started it in the background ignores SIGINT, so
// that a script can stop it.
TEST_F(EndToEndTest, SignalEndsTheCheckAtOnceWithItsLine)
{
    const std::string prometheus =
        "# BELLWICK UNKNOWN - interrupted\n"
        "# HELP bellwick_check_state The check's state: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.\n"
        "# TYPE bellwick_check_state gauge\n"
        "bellwick_check_state 3\n";
    const std::string json = "{\n  \"state\": \"UNKNOWN\",\n  \"exitCode\": 3,\n  \"summary\": \"interrupted\",\n";
    const struct {
        const char* what;
        test::StopRequest request;
        std::vector<std::string> form;
        std::string out;
        bool ignoredByItsShell;
    } cases[] = {
        {"SIGINT", test::StopRequest::Interrupt, {}, "BELLWICK UNKNOWN - interrupted\n", false},
        {"SIGTERM", test::StopRequest::Terminate, {"--json"}, json, false},
        {"SIGHUP", test::StopRequest::HangUp, {}, "BELLWICK UNKNOWN - interrupted\n", false},
        {"SIGINT, Prometheus", test::StopRequest::Interrupt, {"--prometheus"}, prometheus, false},
        {"SIGINT ignored by its shell", test::StopRequest::Interrupt, {}, "BELLWICK UNKNOWN - interrupted\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::SilentServices silent;
        ASSERT_TRUE(silent.Listening()) << silent.Error();
        install.WriteFile("system.cfg", silent.SystemFile());
        std::vector<std::string> arguments = {"--check", "--timeout", "60"};
        arguments.insert(arguments.end(), c.form.begin(), c.form.end());
        std::string program = install.PathOf("bootwell");
        if (c.ignoredByItsShell) {
            arguments.insert(arguments.begin(), {"-c", "trap '' INT; exec \"$0\" \"$@\"", program});
            program = "/bin/sh";
        }
        bool asked = false;
        const auto started = std::chrono::steady_clock::now();

        const test::ProgramResult result = test::RunProgramAndStop(
            program, arguments, "", {{}, c.request, [&silent] { return silent.Connected(); }}, asked);

        ASSERT_TRUE(asked);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(result.ExitCode, 3) << result.Out << result.Err;
        EXPECT_TRUE(result.Out.starts_with(c.out)) << result.Out;
        EXPECT_EQ(result.Err, "");
    }
}

// A password line without end, however long it would go on, is refused at
// its first byte beyond the bound, at once and with nothing changed: the
// input below never ends, so a reader without a bound would never answer.
TEST_F(EndToEndTest, EndlessPasswordLineIsRefusedAtOnce)
{
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {freshArguments, 2, "", "bootwell: the password is longer than 32 bytes\n"},
        {{"--check", "--mailbox", "admin", "--domain", "example.com", "--no-dns"},
         3,
         "BELLWICK UNKNOWN - the password is longer than 32 bytes\n",
         ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"-c", "tr '\\0' x < /dev/zero | timeout 60 \"$0\" \"$@\"",
                                              install.PathOf("bootwell")};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        const test::ProgramResult result = test::RunProgram("/bin/sh", arguments, "");

        EXPECT_EQ(result.ExitCode, c.exitCode) << result.Err;
        EXPECT_EQ(result.Out, c.out);
        EXPECT_EQ(result.Err, c.err);
    }
    EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
    EXPECT_FALSE(install.Exists("bootwell-backup"));
}

// The plugin's output as the monitoring plugins' Perl module reads it: the
// state's exit code by its table, each figure of the performance data by
// its parser, and a figure that could not be measured ("U") as the module
// itself writes one. One line for each: "exit N", then "label value unit
// warning critical minimum".
constexpr const char* ReadWithMonitoringPlugin = R"(
use strict;
use warnings;
use Monitoring::Plugin::Functions qw(%ERRORS);
use Monitoring::Plugin::Performance;
local $/;
my $out = <STDIN>;
my ($state) = $out =~ /\ABELLWICK (OK|WARNING|CRITICAL|UNKNOWN) - [^\n]+\n/ or die "no first line\n";
print "exit $ERRORS{$state}\n";
my ($perf) = $out =~ /\A[^\n|]+ \| ([^\n|]+)\n/ or die "no performance data on the first line\n";
for my $entry (split / /, $perf) {
    my ($figure) = Monitoring::Plugin::Performance->parse_perfstring($entry);
    if (!$figure) {
        my ($label, $warning, $critical, $minimum) = $entry =~ /\A([^=]+)=U;([^;]*);([^;]*);([^;]*)\z/
            or die "unread: $entry\n";
        my $written = Monitoring::Plugin::Performance->new(label => $label, value => '', uom => '',
            warning => $warning, critical => $critical, min => $minimum)->perfoutput;
        $written =~ s/;+\z//;
        die "not as the module writes it: $entry ($written)\n" unless $written eq $entry;
        print "$label U\n";
        next;
    }
    printf "%s %s %s %s %s %s\n", $figure->label, $figure->value, $figure->uom || '-',
        $figure->threshold->warning->is_set ? $figure->threshold->warning : '-',
        $figure->threshold->critical->is_set ? $figure->threshold->critical : '-',
        defined $figure->min ? $figure->min : '-';
}
)";

// Each figure's label, as the module read it; with its value where it was
// measured, "U" where not.
std::vector<std::string> FiguresRead(const std::string& read)
{
    std::vector<std::string> labels;
    std::istringstream lines(read);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("exit ")) {
            labels.push_back(line.substr(0, line.find(' ')) + (line.ends_with(" U") ? "=U" : ""));
        }
    }
    return labels;
}

// The check's output as the programs of its ecosystem read it: Prometheus's
// promtool and the monitoring plugins' Perl module, in every state.
TEST_F(EndToEndTest, CheckOutputIsReadByPromtoolAndTheMonitoringPluginsModule)
{
    const std::string settings = SystemFile("0", "");
    const std::string pop3Refused = test::SystemFile({{"smtp", std::to_string(ports.Smtp), "127.0.0.1"},
                                                      {"pop3", std::to_string(UnusedLoopbackPort()), "127.0.0.1"},
                                                      {"admin", std::to_string(ports.Admin), "127.0.0.1"},
                                                      {"http", std::to_string(ports.Http), "127.0.0.1"}});
    const std::string noDnsServer = "127.0.0.1:" + std::to_string(UnusedLoopbackPort());
    const struct {
        const char* what;
        std::string systemFile;
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> figures;
    } cases[] = {
        {"every service answering",
         settings,
         {"--warning", "2.5", "--critical", "5"},
         0,
         {"smtp", "pop3", "admin", "http", "admin_cert_days"}},
        {"POP3 refused", pop3Refused, {}, 2, {"smtp", "pop3=U", "admin", "http", "admin_cert_days"}},
        {"DNS without an answer",
         settings,
         {"--domain", "example.com", "--dns-server", noDnsServer},
         3,
         {"smtp", "pop3", "admin", "http", "admin_cert_days"}},
        {"a wrong option", settings, {"--warning", "soon"}, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        install.WriteFile("system.cfg", c.systemFile);
        std::vector<std::string> arguments = {"--check"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        const test::ProgramResult plugin = Run(arguments, "");
        EXPECT_EQ(plugin.ExitCode, c.exitCode) << plugin.Out;
        const test::ProgramResult read =
            test::RunProgram("/usr/bin/perl", {"-e", ReadWithMonitoringPlugin}, plugin.Out);
        if (c.figures.empty()) {
            // A check that could not start has no figures: its first line alone.
            EXPECT_EQ(read.Err, "no performance data on the first line\n") << plugin.Out;
        } else {
            EXPECT_EQ(read.ExitCode, 0) << read.Err << plugin.Out;
            EXPECT_EQ(FiguresRead(read.Out), c.figures) << read.Out;
        }
        EXPECT_TRUE(read.Out.starts_with("exit " + std::to_string(c.exitCode) + "\n")) << read.Out;

        arguments.push_back("--prometheus");
        const test::ProgramResult figures = Run(arguments, "");
        EXPECT_EQ(figures.ExitCode, c.exitCode);
        const test::ProgramResult checked = test::RunProgram("/usr/bin/promtool", {"check", "metrics"}, figures.Out);
        EXPECT_EQ(checked.ExitCode, 0) << checked.Out << checked.Err << figures.Out;
        EXPECT_NE(figures.Out.find("\nbellwick_check_state " + std::to_string(c.exitCode) + "\n"), std::string::npos)
            << figures.Out;
    }
}

// The package links the wizard among the monitoring plugins as
// check_bellwick: started by that name it is bootwell --check, on the
// installation it lives in.
TEST_F(EndToEndTest, StartedAsCheckBellwickItIsTheCheck)
{
    const ScratchFolder plugins;
    std::filesystem::create_symlink(install.PathOf("bootwell"), plugins.PathOf("check_bellwick"));
    const std::string domains = install.ReadFile("domain.cfg");

    const test::ProgramResult plugin = test::RunProgram(plugins.PathOf("check_bellwick"), {"--warning", "2.5"}, "");
    const test::ProgramResult refused = test::RunProgram(plugins.PathOf("check_bellwick"), {"--unattended"}, "");
    const test::ProgramResult version = test::RunProgram(plugins.PathOf("check_bellwick"), {"--version"}, "");
    const test::ProgramResult help = test::RunProgram(plugins.PathOf("check_bellwick"), {"-h"}, "");
    // A definition's unset '$ARG1$' and the letters plugins know.
    const test::ProgramResult conventional =
        test::RunProgram(plugins.PathOf("check_bellwick"), {"", "-w", "2.5", "-t", "5", "-v"}, "");

    EXPECT_EQ(plugin.ExitCode, 0) << plugin.Out;
    const test::PluginReading reading = test::ReadPluginOutput(plugin.Out);
    EXPECT_EQ(reading.State, "OK") << plugin.Out;
    ASSERT_NE(reading.Find("smtp"), nullptr) << plugin.Out;
    EXPECT_EQ(reading.Find("smtp")->Warning, "2.5");
    EXPECT_EQ(refused.ExitCode, 3);
    EXPECT_EQ(refused.Out, "BELLWICK UNKNOWN - --unattended does not go with --check\n");
    // As monitoring plugins answer them: UNKNOWN, which no scheduler reads as
    // a service that is fine.
    EXPECT_EQ(version.ExitCode, 3);
    EXPECT_EQ(version.Out, std::string(VersionText()) + "\n");
    EXPECT_EQ(help.ExitCode, 3);
    EXPECT_EQ(help.Out, CheckUsageText());
    EXPECT_EQ(conventional.ExitCode, 0) << conventional.Out;
    EXPECT_TRUE(
        conventional.Out.ends_with("\nJudged by --timeout 5, --warning 2.5, --critical not given, --cert-days 14,0.\n"))
        << conventional.Out;
    EXPECT_EQ(install.ReadFile("domain.cfg"), domains);
}

// node_exporter may read the file at any moment: a check killed as it puts
// its new file in place (strace kills it at the rename) leaves the last
// whole one, and beside it only a name the collector does not read.
TEST_F(EndToEndTest, CheckKilledAsItWritesLeavesTheLastWholeFile)
{
    const ScratchFolder collector;
    const std::string output = collector.PathOf("bellwick.prom");
    const std::vector<std::string> arguments = {"--check", "--prometheus", "--output", output};
    ASSERT_EQ(Run(arguments, "").ExitCode, 0);
    const std::string last = collector.ReadFile("bellwick.prom");
    ASSERT_NE(last.find("\nbellwick_check_state 0\n"), std::string::npos) << last;
    standIn->Stop();

    std::vector<std::string> traced = {
        "-f", "-o", "/dev/null", "-e", "inject=renameat,renameat2:signal=KILL", install.PathOf("bootwell")};
    traced.insert(traced.end(), arguments.begin(), arguments.end());
    const test::ProgramResult killed = test::RunProgram("/usr/bin/strace", traced, "");

    EXPECT_EQ(killed.ExitCode, -1) << killed.Out << killed.Err;
    EXPECT_EQ(collector.ReadFile("bellwick.prom"), last);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(collector.Dir())) {
        left.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(left.size(), 2u);
    const std::string leftover = left[0] == "bellwick.prom" ? left[1] : left[0];
    EXPECT_TRUE(leftover.starts_with(".bellwick.prom.") && leftover.ends_with(".tmp")) << leftover;
    EXPECT_NE(collector.ReadFile(leftover).find("\nbellwick_check_state 2\n"), std::string::npos);
}

// The stand-in's DNS server holds the demo domain's MX, which leads to a
// loopback address: whatever this machine's own addresses, that verdict is
// the same everywhere.
TEST_F(EndToEndTest, AsksTheDnsServerGivenAndReportsWhatItHoldsAfterTheSignIns)
{
    std::vector<std::string> arguments = {"--unattended", "--mailbox", "admin",        "--domain",
                                          "example.com",  "--json",    "--dns-server", standIn->DnsServer()};

    const test::ProgramResult result = Run(arguments);

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    const nlohmann::json json = nlohmann::json::parse(result.Out);
    EXPECT_EQ(json["dns"]["domain"], "example.com");
    EXPECT_EQ(json["dns"]["server"], standIn->DnsServer());
    EXPECT_EQ(json["dns"]["answered"], true);
    ASSERT_FALSE(json["dns"]["findings"].empty());
    EXPECT_EQ(json["dns"]["findings"][0]["type"], "MX");
    EXPECT_EQ(json["dns"]["findings"][0]["verdict"], "wrong");
    const std::string report = json["report"];
    const std::size_t signIns = report.find("\nSigning in with the new mailbox:\n");
    const std::size_t dns = report.find("\n\nDNS for example.com:\nMX: ");
    ASSERT_NE(dns, std::string::npos) << report;
    EXPECT_LT(signIns, dns);
    EXPECT_NE(report.find("127.0.0.1, a loopback address: no other server can reach it.", dns), std::string::npos)
        << report;
    EXPECT_NE(report.find("\n\nRecords to publish for example.com:\n", dns), std::string::npos) << report;
}

// The two promises, proved through the program: mail reaches the new
// mailbox and is gone again afterwards, and a server still relaying for
// strangers after the run closed the relay fails the run.
TEST_F(EndToEndTest, MailGoesThroughAndARelayStillOpenFailsTheRun)
{
    std::vector<std::string> arguments = freshArguments;
    arguments.insert(arguments.end(), {"--round-trip", "--json"});

    const test::ProgramResult result = Run(arguments);

    EXPECT_EQ(result.ExitCode, 0) << result.Out;
    const nlohmann::json json = nlohmann::json::parse(result.Out);
    EXPECT_EQ(json["relay"]["verdict"], "closed");
    EXPECT_EQ(json["relay"]["source"], "127.0.0.1");
    EXPECT_EQ(json["roundTrip"]["outcome"], "delivered") << json["roundTrip"];
    EXPECT_EQ(json["roundTrip"]["address"], "admin@example.com");
    EXPECT_EQ(json["roundTrip"]["earlierRemoved"], 0);
    const std::string report = json["report"];
    EXPECT_NE(report.find("\nMail round trip to the new mailbox:\nA message to admin@example.com went through in "),
              std::string::npos)
        << report;

    // The same server, started while system.cfg still said 0, relays.
    standIn.reset();
    install.WriteFile("system.cfg", SystemFile("0", ""));
    std::string error;
    standIn = StandIn::Start(install.Dir(), log.get(), error);
    ASSERT_TRUE(standIn) << error;

    const test::ProgramResult relayed = Run(freshArguments);

    EXPECT_EQ(relayed.ExitCode, 1) << relayed.Out;
    EXPECT_NE(relayed.Out.find("\nRelay for clients that did not sign in:\nsystem.cfg requires authentication but "
                               "the running server relays for a client at 127.0.0.1 (loopback) that did not sign in: "
                               "it has not taken the setting yet; restart the server.\n"),
              std::string::npos)
        << relayed.Out;
}

TEST_F(EndToEndTest, JsonGivesTheOutcomesEachServiceAndTheReport)
{
    std::vector<std::string> arguments = freshArguments;
    arguments.push_back("--json");

    const test::ProgramResult result = Run(arguments);

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    const nlohmann::json json = nlohmann::json::parse(result.Out);
    EXPECT_EQ(json["domain"], nlohmann::json::parse(R"({"name": "example.com", "outcome": "added"})"));
    EXPECT_EQ(json["mailbox"],
              nlohmann::json::parse(R"({"name": "admin", "outcome": "added", "passwordChanged": true})"));
    EXPECT_EQ(json["notes"], nlohmann::json::array());
    EXPECT_EQ(json["pop3User"], "admin");
    EXPECT_EQ(json["smtpAuthentication"],
              nlohmann::json::parse(R"({"required": true, "written": true, "inFile": true})"));
    EXPECT_EQ(json["notSaved"], nlohmann::json::array());
    const nlohmann::json services = {
        {{"name", "smtp"}, {"host", "127.0.0.1"}, {"port", ports.Smtp}, {"answered", true}},
        {{"name", "pop3"}, {"host", "127.0.0.1"}, {"port", ports.Pop3}, {"answered", true}},
        {{"name", "admin"}, {"host", "127.0.0.1"}, {"port", ports.Admin}, {"answered", true}},
        {{"name", "http"}, {"host", "127.0.0.1"}, {"port", ports.Http}, {"answered", true}}};
    EXPECT_EQ(json["services"], services);
    const nlohmann::json signIns = {
        {{"service", "pop3"}, {"host", "127.0.0.1"}, {"port", ports.Pop3}, {"outcome", "accepted"}},
        {{"service", "smtp"}, {"host", "127.0.0.1"}, {"port", ports.Smtp}, {"outcome", "accepted"}}};
    EXPECT_EQ(json["signIn"], signIns);
    EXPECT_EQ(result.Out.find("secret"), std::string::npos);
    EXPECT_EQ(json["report"],
              PlainLines(Concat(test::NewDomainAndMailboxLines("admin", "example.com"), Services(true, LastKept()))));
    EXPECT_EQ(json["backup"], LastKept());
    EXPECT_EQ(json["changed"], nlohmann::json::parse(R"([{"file": "domain.cfg"}, {"file": "userauth.cfg"},
                                                         {"file": "system.cfg"}])"));
    EXPECT_EQ(json["dryRun"], false);
    EXPECT_EQ(json["dns"], nullptr);
    ExpectOneMailbox();

    // A second run finds both; the exit code follows the run, not the format.
    standIn->Stop();
    const test::ProgramResult again = Run(arguments);
    EXPECT_EQ(again.ExitCode, 1);
    const nlohmann::json second = nlohmann::json::parse(again.Out);
    EXPECT_EQ(second["domain"]["outcome"], "existed");
    EXPECT_EQ(second["mailbox"]["outcome"], "existed");
    EXPECT_EQ(second["mailbox"]["passwordChanged"], false);
    EXPECT_EQ(second["notes"], nlohmann::json::array({test::MailboxExistedNote("admin", "example.com")}));
    EXPECT_EQ(second["services"][2]["answered"], false);
    EXPECT_EQ(second["services"][2]["reason"], "refused");
    // Nothing changed, so nothing was kept.
    EXPECT_EQ(second["changed"], nlohmann::json::array());
    EXPECT_EQ(second["backup"], nullptr);
}

// A mailbox that exists keeps its password unless asked; asked, it takes
// the one given where the stored digest differs, a dry run shows so, and
// --undo takes it back. The same password again writes nothing.
TEST_F(EndToEndTest, UpdatePasswordSetsAnExistingMailboxsPasswordOnlyWhereItDiffers)
{
    std::vector<std::string> arguments = freshArguments;
    arguments.push_back("--json");
    ASSERT_EQ(Run(arguments).ExitCode, 0);
    const std::string added = install.ReadFile("userauth.cfg");
    arguments.push_back("--update-password");
    const auto run = [&](std::vector<std::string> more, std::string_view password) {
        std::vector<std::string> all = arguments;
        all.insert(all.end(), more.begin(), more.end());
        const test::ProgramResult result = Run(all, std::string(password) + "\n" + std::string(password) + "\n");
        EXPECT_EQ(result.Out.find(std::string(password)), std::string::npos);
        return nlohmann::json::parse(result.Out);
    };

    const nlohmann::json same = run({}, "secret");
    EXPECT_EQ(same["mailbox"]["passwordChanged"], false);
    EXPECT_EQ(same["notes"], nlohmann::json::array());
    EXPECT_EQ(same["changed"], nlohmann::json::array());

    const nlohmann::json preview = run({"--dry-run"}, "An0ther-pw");
    EXPECT_EQ(preview["mailbox"]["passwordChanged"], true);
    ASSERT_EQ(preview["changed"].size(), 1u);
    EXPECT_EQ(preview["changed"][0]["file"], "userauth.cfg");
    EXPECT_EQ(install.ReadFile("userauth.cfg"), added);

    const nlohmann::json set = run({}, "An0ther-pw");
    EXPECT_EQ(set["mailbox"]["outcome"], "existed");
    EXPECT_EQ(set["mailbox"]["passwordChanged"], true);
    EXPECT_EQ(set["notes"], nlohmann::json::array());
    const std::string changed = install.ReadFile("userauth.cfg");
    EXPECT_EQ(changed.find(SecretDigest), std::string::npos);
    EXPECT_EQ(run({}, "An0ther-pw")["mailbox"]["passwordChanged"], false);
    EXPECT_EQ(install.ReadFile("userauth.cfg"), changed);

    EXPECT_EQ(Run({"--undo"}, "").ExitCode, 0);
    EXPECT_EQ(install.ReadFile("userauth.cfg"), added);
}

TEST_F(EndToEndTest, DryRunShowsEachChangeAndMakesNone)
{
    const std::string files[] = {install.ReadFile("domain.cfg"), install.ReadFile("userauth.cfg"),
                                 install.ReadFile("system.cfg")};
    standIn->Stop();
    std::vector<std::string> arguments = freshArguments;
    arguments.push_back("--dry-run");

    const test::ProgramResult result = Run(arguments);

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out.rfind("--- domain.cfg\n+++ domain.cfg\n@@ -1,5 +1,30 @@\n", 0), 0U) << result.Out;
    EXPECT_NE(result.Out.find("\n+<password>{md5}********</password>\n"), std::string::npos);
    EXPECT_EQ(result.Out.find(SecretDigest.substr(5)), std::string::npos);
    // The installation is its own folder, which holds the server's files.
    const std::string folder = install.Dir().substr(0, install.Dir().size() - 1);
    EXPECT_TRUE(
        result.Out.ends_with("\n\nwould add the domain example.com\nwould add the mailbox admin@example.com\n"
                             "would require SMTP authentication (the relay closed)\nInstallation: " +
                             folder + " (bootwell's own folder, which holds the server's files)\n"))
        << result.Out;
    EXPECT_EQ(install.ReadFile("domain.cfg"), files[0]);
    EXPECT_EQ(install.ReadFile("userauth.cfg"), files[1]);
    EXPECT_EQ(install.ReadFile("system.cfg"), files[2]);
    EXPECT_FALSE(install.Exists("bootwell-backup"));

    arguments.push_back("--json");
    const test::ProgramResult json = Run(arguments);
    EXPECT_EQ(json.ExitCode, 0) << json.Err;
    const nlohmann::json outcome = nlohmann::json::parse(json.Out);
    EXPECT_EQ(outcome["dryRun"], true);
    EXPECT_EQ(outcome["installDir"], folder);
    EXPECT_EQ(outcome["installFound"], "own-folder");
    EXPECT_EQ(outcome["domain"]["outcome"], "added");
    EXPECT_EQ(outcome["services"], nlohmann::json::array());
    ASSERT_EQ(outcome["changed"].size(), 3U);
    EXPECT_EQ(outcome["changed"][2]["file"], "system.cfg");
    EXPECT_EQ(outcome["changed"][2]["diff"].get<std::string>().rfind("--- system.cfg\n+++ system.cfg\n@@ ", 0), 0U);
    EXPECT_EQ(json.Out.find(SecretDigest.substr(5)), std::string::npos);
    EXPECT_FALSE(install.Exists("bootwell-backup"));
}

// userauth.cfg with each lastvisittime, which a run takes from its own
// clock, checked to lie no later than the run's end and then blanked.
std::string WithVisitTimesBlanked(std::string users, std::time_t runEnd)
{
    constexpr std::string_view Open = "<lastvisittime>";
    for (std::size_t at = users.find(Open); at != std::string::npos; at = users.find(Open, at)) {
        at += Open.size();
        const std::size_t end = users.find('<', at);
        EXPECT_LE(std::stoll(users.substr(at, end - at)), runEnd);
        users.replace(at, end - at, "T");
    }
    return users;
}

// The trace of a run's phases is for whoever looks for where its time goes:
// the run says and writes what it does untraced. It is written only to a
// file the run makes: a name that stands already, a link among them, is
// not written through.
TEST_F(EndToEndTest, TracedRunSaysAndWritesWhatAnUntracedOneDoes)
{
    const ScratchFolder traces;
    const auto tracedTo = [&](std::string_view name) {
        return std::vector<test::EnvironmentChange>{{"BOOTWELL_PHASE_TRACE", traces.PathOf(name)}};
    };
    std::vector<std::string> dryRun = freshArguments;
    dryRun.push_back("--dry-run");
    const test::ProgramResult plain = Run(dryRun);

    const test::ProgramResult dry = Run(dryRun, "secret\n", tracedTo("dry.txt"));

    // The new mailbox's last visit is each run's own clock.
    const auto said = [](const test::ProgramResult& result) {
        return WithVisitTimesBlanked(result.Out, std::time(nullptr));
    };
    EXPECT_EQ(dry.ExitCode, plain.ExitCode);
    EXPECT_EQ(said(dry), said(plain));
    EXPECT_EQ(dry.Err, plain.Err);
    const std::string traced = traces.ReadFile("dry.txt");
    EXPECT_NE(traced.find("parse " + install.PathOf("userauth.cfg") + "\t"), std::string::npos);
    EXPECT_EQ(said(Run(dryRun, "secret\n", tracedTo("dry.txt"))), said(plain));
    EXPECT_EQ(traces.ReadFile("dry.txt"), traced);
    const std::string planted = traces.WriteFile("planted.txt", "another account's\n");
    std::filesystem::create_symlink(planted, traces.PathOf("link.txt"));
    EXPECT_EQ(said(Run(dryRun, "secret\n", tracedTo("link.txt"))), said(plain));
    EXPECT_EQ(traces.ReadFile("planted.txt"), "another account's\n");

    const test::ProgramResult run = Run(freshArguments, "secret\n", tracedTo("run.txt"));

    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out,
              PlainLines(Concat(test::NewDomainAndMailboxLines("admin", "example.com"), Services(true, LastKept()))) +
                  Worked());
    ExpectOneMailbox();
    const std::string phases = traces.ReadFile("run.txt");
    for (const std::string phase : {"write ", "flush ", "digest ", "wait for digests "}) {
        EXPECT_NE(phases.find("\n" + phase), std::string::npos) << phase;
    }
}

TEST_F(EndToEndTest, UndoTakesTheLastRunBack)
{
    const std::string files[] = {install.ReadFile("domain.cfg"), install.ReadFile("userauth.cfg"),
                                 install.ReadFile("system.cfg")};
    ASSERT_EQ(Run(freshArguments).ExitCode, 0);
    const std::string kept = LastKept();

    const test::ProgramResult undo = Run({"--undo"}, "");

    EXPECT_EQ(undo.ExitCode, 0) << undo.Err;
    EXPECT_EQ(undo.Out, "Restored from " + kept +
                            ": domain.cfg, userauth.cfg, system.cfg\n"
                            "That backup is removed; another --undo takes back the run before it.\n");
    EXPECT_EQ(install.ReadFile("domain.cfg"), files[0]);
    EXPECT_EQ(install.ReadFile("userauth.cfg"), files[1]);
    EXPECT_EQ(install.ReadFile("system.cfg"), files[2]);

    const test::ProgramResult nothing = Run({"--undo"}, "");
    EXPECT_EQ(nothing.ExitCode, 1);
    EXPECT_EQ(nothing.Out, "");
    EXPECT_EQ(nothing.Err, "bootwell: nothing to take back: " + install.PathOf("bootwell-backup") + " keeps no run\n");
}

// Undo's lines say what it restored. Where they cannot be written, the
// files are back all the same: the exit code is not the one of "nothing
// restored", which a script would retry, taking back the run before too.
TEST_F(EndToEndTest, UndoThatCannotSaySoExitsWithItsOwnCode)
{
    ASSERT_EQ(Run(freshArguments).ExitCode, 0);
    const std::string first = install.ReadFile("userauth.cfg");
    ASSERT_EQ(Run({"--unattended", "--mailbox", "second", "--domain", "example.com"}).ExitCode, 0);
    // Two runs within a second: the second run's folder has a suffix.
    const std::string kept = test::KeptRuns(install.Dir()).back();
    const std::vector<std::string> toFull = {"-c", "exec \"$0\" --undo >/dev/full", install.PathOf("bootwell")};

    const test::ProgramResult undo = test::RunProgram("/bin/sh", toFull, "");

    EXPECT_EQ(undo.ExitCode, 4);
    EXPECT_EQ(undo.Err,
              "bootwell: cannot write to standard output: No space left on device\n"
              "bootwell: took back the run kept in " +
                  kept + ", but standard output did not take the lines that say so: do not undo it again\n");
    EXPECT_EQ(install.ReadFile("userauth.cfg"), first);

    // Nothing to take back says so on standard error, which works.
    std::filesystem::remove_all(install.PathOf("bootwell-backup"));
    const test::ProgramResult nothing = test::RunProgram("/bin/sh", toFull, "");
    EXPECT_EQ(nothing.ExitCode, 1);
}

// A display number that no X server on this machine serves.
std::string UnservedDisplay()
{
    for (int number = 7391;; ++number) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
            return ":" + std::to_string(number);
        }
    }
}

TEST(WithoutADisplay, TheWizardSaysWhichDisplayItCouldNotOpenAndPointsToTheUnattendedMode)
{
    const std::string display = UnservedDisplay();
    const struct {
        const char* what;
        std::string display;
        std::string said;
    } cases[] = {
        {"none at all", "", "no display to show the wizard on (DISPLAY is not set)"},
        {"one that does not answer", display, "cannot open the display DISPLAY=" + display},
    };
    for (const auto& c : cases) {
        const test::ProgramResult result = test::RunProgram(
            BOOTWELL_BINARY, {}, "",
            {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}, {"XDG_SESSION_TYPE", ""}});

        EXPECT_EQ(result.ExitCode, 1) << c.what;
        EXPECT_EQ(result.Out, "") << c.what;
        EXPECT_EQ(result.Err, "bootwell: " + c.said + "; bootwell --unattended works without one (see --help)\n")
            << c.what;
    }
}

// The bytes of a text with each CR LF made a plain LF: what a Windows
// program writes to its standard streams, and the Linux build's text.
std::string PlainLineEnds(std::string text)
{
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

// The text with each run folder under `root` (the installation's
// bootwell-backup, as one build names it) written as "<kept>": the two
// builds keep their runs in folders of their own, named by their own start.
std::string WithKeptFoldersNamed(std::string text, const std::string& root)
{
    for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
        // A run's folder after its separator, which JSON spells doubled.
        std::size_t end = at + root.size();
        while (end < text.size() && (text[end] == '/' || text[end] == '\\')) {
            ++end;
        }
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '-')) {
            ++end;
        }
        text.replace(at, end - at, "<kept>");
    }
    return text;
}

// A Windows folder as a JSON string spells it: each backslash doubled.
std::string AsJsonSpells(const std::string& folder)
{
    std::string spelt;
    for (const char c : folder) {
        spelt += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return spelt;
}

// The text with the installation's folder named "<install>": each build
// spells its own.
std::string WithInstallNamed(std::string text, const std::string& folder)
{
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
        text.replace(at, folder.size(), "<install>");
    }
    return text;
}

// The Windows build's console form, bootwell.com, run unattended under Wine
// side by side with this build, against the same stand-in: the Windows
// stage of ./run test names it in BOOTWELL_WINDOWS_CONSOLE, the window
// form in BOOTWELL_WINDOWS_WINDOW, and sets WINEPREFIX. Each step runs both on an installation of its own; the
// reports must be the same apart from line ends, the exit codes the same,
// and the configuration files the same byte for byte.
class WindowsConsoleForm : public EndToEndTest {
protected:
    static constexpr const char* Wine = "/usr/bin/wine";

    void SetUp() override
    {
        const char* console = std::getenv("BOOTWELL_WINDOWS_CONSOLE");
        if (console == nullptr || *console == '\0') {
            GTEST_SKIP() << "run by the Windows stage of ./run test, which names bootwell.com in "
                            "BOOTWELL_WINDOWS_CONSOLE";
        }
        EndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
            windows.WriteFile(file, install.ReadFile(file));
        }
        // The window form and libidn2's DLL beside it, as the zip lays them out.
        const std::filesystem::path consoleForm(console);
        std::filesystem::copy_file(consoleForm, windows.PathOf("bootwell.com"));
        for (const auto& entry : std::filesystem::directory_iterator(consoleForm.parent_path())) {
            if (entry.path().extension() == ".dll") {
                std::filesystem::copy_file(entry.path(), windows.PathOf(entry.path().filename().string()));
            }
        }
        const char* window = std::getenv("BOOTWELL_WINDOWS_WINDOW");
        ASSERT_NE(window, nullptr) << "BOOTWELL_WINDOWS_WINDOW names bootwell.exe";
        std::filesystem::copy_file(window, windows.PathOf("bootwell.exe"));
    }

    test::ProgramResult RunWindows(std::vector<std::string> arguments, std::string_view input)
    {
        arguments = NoDnsUnlessGiven(std::move(arguments));
        arguments.insert(arguments.begin(), windows.PathOf("bootwell.com"));
        return test::RunProgram(Wine, arguments, input);
    }

    // The installation's folder as Windows programs under Wine name it.
    std::string WindowsFolder() const
    {
        std::string folder = "Z:" + windows.Dir();
        std::replace(folder.begin(), folder.end(), '/', '\\');
        return folder;
    }

    void ExpectSameFiles(std::time_t windowsEnd) const
    {
        EXPECT_EQ(windows.ReadFile("domain.cfg"), install.ReadFile("domain.cfg"));
        EXPECT_EQ(windows.ReadFile("system.cfg"), install.ReadFile("system.cfg"));
        EXPECT_EQ(WithVisitTimesBlanked(windows.ReadFile("userauth.cfg"), windowsEnd),
                  WithVisitTimesBlanked(install.ReadFile("userauth.cfg"), after));
    }

    ScratchFolder windows;
};

TEST_F(WindowsConsoleForm, SaysAndWritesWhatTheLinuxBuildDoes)
{
    std::vector<std::string> openRelay = freshArguments;
    openRelay.push_back("--open-relay");
    std::vector<std::string> dryRun = freshArguments;
    dryRun.push_back("--dry-run");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;
    } steps[] = {
        {"a dry run", dryRun, "secret\n"},
        {"a fresh installation", freshArguments, "secret\n"},
        {"the same again", freshArguments, "secret\n"},
        {"the same again, dry", dryRun, "secret\n"},
        {"a form error", {"--unattended", "--mailbox", "ad min", "--domain", "example.com"}, "secret\n"},
        {"no password", freshArguments, ""},
        {"the relay opened", openRelay, "secret\n"},
        {"a second mailbox, its password ended by CR LF",
         {"--unattended", "--mailbox", "Info", "--domain", "example.com"},
         "s3cret\r\n"},
        {"a password too long", {"--unattended", "--mailbox", "x", "--domain", "example.com"}, std::string(33, 'p')},
        {"a wrong argument", {"--unattended", "--domian", "example.com"}, ""},
        {"--version", {"--version"}, ""},
        {"--help", {"--help"}, ""},
        {"the second mailbox taken back", {"--undo"}, ""},
        {"the open relay taken back", {"--undo"}, ""},
        {"undo with --json", {"--undo", "--json"}, ""},
        // Both builds store a name typed in Unicode alike (IDNA 2008).
        {"a domain in Unicode", {"--unattended", "--mailbox", "admin", "--domain", "fa\u00df.de"}, "secret\n"},
        {"a domain outside the console's code page",
         {"--unattended", "--mailbox", "admin", "--domain", "\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3.gr"},
         "secret\n"},
        {"a domain no mail can reach", {"--unattended", "--mailbox", "admin", "--domain", "exa-.com"}, "secret\n"},
    };
    const std::string linuxKept = install.PathOf("bootwell-backup");
    const std::string windowsKept = WindowsFolder() + "bootwell-backup";
    // Each folder as the line names it, without its last separator.
    const std::string linuxInstall = install.Dir().substr(0, install.Dir().size() - 1);
    const std::string windowsInstall = WindowsFolder().substr(0, WindowsFolder().size() - 1);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const test::ProgramResult onLinux = Run(step.arguments, step.input);
        const test::ProgramResult onWindows = RunWindows(step.arguments, step.input);
        const std::time_t windowsEnd = std::time(nullptr);

        EXPECT_EQ(onWindows.ExitCode, onLinux.ExitCode);
        EXPECT_EQ(
            WithInstallNamed(WithVisitTimesBlanked(
                                 WithKeptFoldersNamed(WithKeptFoldersNamed(PlainLineEnds(onWindows.Out), windowsKept),
                                                      AsJsonSpells(windowsKept)),
                                 windowsEnd),
                             windowsInstall),
            WithInstallNamed(WithVisitTimesBlanked(WithKeptFoldersNamed(onLinux.Out, linuxKept), after), linuxInstall));
        EXPECT_EQ(PlainLineEnds(onWindows.Err), onLinux.Err);
        ExpectSameFiles(windowsEnd);
    }
}

// Wine hands a SIGINT to the console form as Ctrl-C: while the probes wait
// for a silent service, both builds end the run at once, say the same and
// exit with 130.
TEST_F(WindowsConsoleForm, CtrlCEndsTheRunAsOnLinux)
{
    const test::SilentServices silent;
    ASSERT_TRUE(silent.Listening()) << silent.Error();
    const std::string settings = silent.SystemFile();
    install.WriteFile("system.cfg", settings);
    windows.WriteFile("system.cfg", settings);
    std::vector<std::string> arguments = freshArguments;
    arguments.insert(arguments.end(), {"--timeout", "60"});
    const test::StopWhen stop{"\nSMTP server: 127.0.0.1", test::StopRequest::Interrupt, {}};
    bool askedLinux = false;
    bool askedWindows = false;

    const test::ProgramResult onLinux =
        test::RunProgramAndStop(install.PathOf("bootwell"), arguments, "secret\n", stop, askedLinux);
    arguments.insert(arguments.begin(), windows.PathOf("bootwell.com"));
    const test::ProgramResult onWindows = test::RunProgramAndStop(Wine, arguments, "secret\n", stop, askedWindows);

    ASSERT_TRUE(askedLinux && askedWindows) << onWindows.Out << onWindows.Err;
    EXPECT_EQ(onLinux.ExitCode, 130) << onLinux.Err;
    EXPECT_EQ(onWindows.ExitCode, 130) << onWindows.Err;
    EXPECT_EQ(WithKeptFoldersNamed(PlainLineEnds(onWindows.Err), WindowsFolder() + "bootwell-backup"),
              WithKeptFoldersNamed(onLinux.Err, install.PathOf("bootwell-backup")));
    EXPECT_NE(onWindows.Err.find("interrupted after saving domain.cfg, userauth.cfg and system.cfg"),
              std::string::npos);
    EXPECT_NE(windows.ReadFile("userauth.cfg"), test::EmptyUserFile());
}

// Wine hands a SIGINT to the console form as Ctrl-C: while the check waits
// for silent services, both builds end it at once with its UNKNOWN line in
// the form asked for, and exit with 3.
TEST_F(WindowsConsoleForm, CtrlCEndsTheCheckAsOnLinux)
{
    // Each build waits for silent services of its own, so that each is
    // stopped only once it waits.
    const test::SilentServices silentForLinux;
    const test::SilentServices silentForWindows;
    ASSERT_TRUE(silentForLinux.Listening() && silentForWindows.Listening());
    install.WriteFile("system.cfg", silentForLinux.SystemFile());
    windows.WriteFile("system.cfg", silentForWindows.SystemFile());
    std::vector<std::string> arguments = {"--check", "--timeout", "60", "--prometheus"};
    bool askedLinux = false;
    bool askedWindows = false;

    const test::ProgramResult onLinux = test::RunProgramAndStop(
        install.PathOf("bootwell"), arguments, "",
        {{}, test::StopRequest::Interrupt, [&] { return silentForLinux.Connected(); }}, askedLinux);
    arguments.insert(arguments.begin(), windows.PathOf("bootwell.com"));
    const test::ProgramResult onWindows = test::RunProgramAndStop(
        Wine, arguments, "", {{}, test::StopRequest::Interrupt, [&] { return silentForWindows.Connected(); }},
        askedWindows);

    ASSERT_TRUE(askedLinux && askedWindows) << onWindows.Out << onWindows.Err;
    EXPECT_EQ(onLinux.ExitCode, 3) << onLinux.Out;
    EXPECT_EQ(onWindows.ExitCode, 3) << onWindows.Out << onWindows.Err;
    EXPECT_TRUE(onLinux.Out.starts_with("# BELLWICK UNKNOWN - interrupted\n")) << onLinux.Out;
    EXPECT_EQ(onWindows.Out, onLinux.Out);
}

// What programs read ends its lines with "\n" on Windows too: Prometheus's
// text format takes no "\r" (promtool refuses "gauge\r" as a type), and
// JSON is read alike on both platforms. The plugin's lines keep Windows'
// line ends, as the reports do.
TEST_F(WindowsConsoleForm, CheckFiguresForProgramsEndTheirLinesAsOnLinux)
{
    windows.WriteFile("system.cfg", SystemFile("0", ""));
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--check", "--prometheus"},
                                                      {"--check", "--json"},
                                                      {"--check", "--prometheus", "--bogus"}}) {
        SCOPED_TRACE(arguments.back());
        const test::ProgramResult onWindows = RunWindows(arguments, "");
        const test::ProgramResult onLinux = Run(arguments, "");

        EXPECT_EQ(onWindows.ExitCode, onLinux.ExitCode) << onWindows.Out << onWindows.Err;
        EXPECT_EQ(onWindows.Out.find('\r'), std::string::npos) << onWindows.Out;
        EXPECT_TRUE(onWindows.Out.ends_with("\n")) << onWindows.Out;
        if (arguments[1] == "--prometheus") {
            const test::ProgramResult checked =
                test::RunProgram("/usr/bin/promtool", {"check", "metrics"}, onWindows.Out);
            EXPECT_EQ(checked.ExitCode, 0) << checked.Out << checked.Err << onWindows.Out;
        }
    }
    const test::ProgramResult plugin = RunWindows({"--check"}, "");
    EXPECT_EQ(plugin.ExitCode, 0) << plugin.Out;
    EXPECT_TRUE(plugin.Out.ends_with("\r\n")) << plugin.Out;
}

// cmd.exe prefers bootwell.com to bootwell.exe beside it for the plain
// command, waits for it, and keeps its exit code in %ERRORLEVEL%.
TEST_F(WindowsConsoleForm, CmdRunsTheConsoleFormForThePlainCommand)
{
    const auto inFolder = [this](const std::string& command) {
        return test::RunProgram(Wine, {"cmd", "/c", "cd /d " + WindowsFolder() + " && " + command}, "");
    };

    const test::ProgramResult version = inFolder("bootwell --version");
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(PlainLineEnds(version.Out), std::string(VersionText()) + "\n");

    const test::ProgramResult wrong = inFolder("bootwell --bogus & echo exit code %ERRORLEVEL%");
    EXPECT_EQ(PlainLineEnds(wrong.Out), "exit code 2\n");
    EXPECT_EQ(PlainLineEnds(wrong.Err), "bootwell: unknown argument '--bogus' (see bootwell --help)\n");
}

TEST(StandIn, RefusesToListenBeyondLoopback)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::fopen("/dev/null", "w"), &std::fclose);
    for (const char* bindip : {"0.0.0.0", "192.0.2.1", "127.0.0.2", ""}) {
        ScratchFolder install;
        install.WriteFile("system.cfg", test::SystemFile({{"smtp", "0", "127.0.0.1"}, {"pop3", "0", bindip}}));
        std::string error;
        EXPECT_EQ(StandIn::Start(install.Dir(), log.get(), error), nullptr) << bindip;
        EXPECT_NE(error.find("refusing to listen for pop3"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace bootwell
