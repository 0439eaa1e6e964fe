#include "app/cli/CommandLine.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace bootwell {
namespace {

ParsedArguments Parse(std::vector<std::string_view> arguments) { return ParseArguments(arguments); }

RunOptions RunFor(std::string mailbox, std::string domain)
{
    RunOptions options;
    options.Mailbox = std::move(mailbox);
    options.Domain = std::move(domain);
    return options;
}

template <typename Change>
RunOptions With(RunOptions options, Change change)
{
    change(options);
    return options;
}

TEST(CommandLine, TakesEachOptionWithItsValueInAnyOrder)
{
    const RunOptions admin = RunFor("admin", "example.com");
    const struct {
        std::vector<std::string_view> arguments;
        ParsedArguments parsed;
    } cases[] = {
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com"}, admin},
        {{"--domain", "example.com", "--mailbox", "admin", "--unattended"}, admin},
        // As people type them: a value after '='.
        {{"--unattended", "--mailbox=admin", "--domain=example.com"}, admin},
        // After '=' the value is what follows, whatever it looks like.
        {{"--unattended", "--mailbox=--x", "--domain=a=b"}, RunFor("--x", "a=b")},
        // A value that merely begins with '-' is no option of ours.
        {{"--unattended", "--mailbox", "-x", "--domain", "example.com"}, RunFor("-x", "example.com")},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--open-relay", "--json", "--dry-run"},
         With(admin,
              [](RunOptions& o) {
                  o.OpenRelay = true;
                  o.Json = true;
                  o.DryRun = true;
              })},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--timeout", "7"},
         With(admin, [](RunOptions& o) { o.TimeoutSeconds = 7; })},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--timeout=120"}, admin},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--timeout=1"},
         With(admin, [](RunOptions& o) { o.TimeoutSeconds = 1; })},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--dns-server", "[::1]:5353"},
         With(admin, [](RunOptions& o) { o.DnsServer = DnsServerAddress::Parse("[::1]:5353").Server; })},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--no-dns"},
         With(admin, [](RunOptions& o) { o.NoDns = true; })},
        // The dialog takes the one option a demo needs to point it at a stub.
        {{"--dns-server=127.0.0.1:5353"}, DialogOptions{DnsServerAddress::Parse("127.0.0.1:5353").Server, {}}},
        {{}, DialogOptions{}},
        {{"--install-dir", "/srv/mail"}, DialogOptions{{}, "/srv/mail"}},
        {{"--undo"}, UndoOptions{}},
        // Every command takes the installation's folder.
        {{"--undo", "--install-dir=/srv/mail"}, UndoOptions{"/srv/mail", {}, false}},
        // A script names the run it means, as the report gives it, and may
        // ask for JSON.
        {{"--undo", "20261214-093015", "--json"}, UndoOptions{{}, "20261214-093015", true}},
        {{"--undo=20261214-093015"}, UndoOptions{{}, "20261214-093015", false}},
        {{"--json", "--undo", "--install-dir", "/srv/mail"}, UndoOptions{"/srv/mail", {}, true}},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--install-dir", "/srv/mail"},
         With(admin, [](RunOptions& o) { o.InstallDir = "/srv/mail"; })},
        {{"--help"}, HelpOptions{}},
        {{"-h"}, HelpOptions{}},
        // Asked for help, it gives it, whatever stands beside.
        {{"--version", "--help", "--mailbox=x"}, HelpOptions{}},
        {{"--version"}, VersionOptions{}},
        {{"-V"}, VersionOptions{}},
        // Beside --check, the check's own, as a plugin answers them.
        {{"--check", "--help"}, HelpOptions{true}},
        {{"-h", "--check", "--json", "--warning", "2"}, HelpOptions{true}},
        {{"--check", "-V"}, VersionOptions{true}},
        // A lone empty word is no argument: a definition's unset $ARG1$.
        {{"", "--undo", "--json", ""}, UndoOptions{{}, {}, true}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Parse(c.arguments) == c.parsed) << testing::PrintToString(c.arguments);
    }
    EXPECT_EQ(RunFor("a", "b").TimeoutSeconds, 120);
}

TEST(CommandLine, WrongArgumentsAreNamedInTheProgramsOwnWords)
{
    const struct {
        std::vector<std::string_view> arguments;
        std::string error;
    } cases[] = {
        {{"--unattended", "--domain", "example.com", "--mailbox"}, "--mailbox needs a value"},
        // An option is never the value of the one before it: this run would
        // have added a mailbox named --dry-run, and for real.
        {{"--unattended", "--mailbox", "--dry-run", "--domain", "example.com"}, "--mailbox needs a value"},
        {{"--unattended", "--domain", "--mailbox", "admin"}, "--domain needs a value"},
        {{"--unattended", "--mailbox", "-h", "--domain", "example.com"}, "--mailbox needs a value"},
        {{"--unattended", "--mailbox", "--bogus", "--domain", "example.com"}, "--mailbox needs a value"},
        // An empty value is refused, not filled in from the next argument:
        // this one would have added the mailbox --open-relay and closed the
        // relay it asked to open.
        {{"--unattended", "--domain", "example.com", "--mailbox=", "--open-relay"}, "--mailbox may not be empty"},
        {{"--unattended", "--mailbox", "admin", "--domain=", "example.com"}, "--domain may not be empty"},
        {{"--unattended", "--mailbox", "", "--domain", "example.com"}, "--mailbox may not be empty"},
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com", "--timeout="}, "--timeout may not be empty"},
        {{"--unattended=yes", "--mailbox", "admin", "--domain", "example.com"}, "--unattended takes no value"},
        {{"--unattended", "--domian", "x"}, "unknown argument '--domian'"},
        {{"--unattended", "--domian=x"}, "unknown argument '--domian=x'"},
        {{"setup"}, "unknown argument 'setup'"},
        {{"-x"}, "unknown argument '-x'"},
        {{"--"}, "unknown argument '--'"},
        // Only what was given is named.
        {{"--mailbox", "admin"}, "--mailbox needs --unattended"},
        {{"--json"}, "--json needs --unattended"},
        {{"--timeout", "5", "--json"}, "--timeout and --json need --unattended"},
        {{"--dns-server", "127.0.0.1", "--no-dns"}, "--no-dns needs --unattended"},
        {{"--domain", "x", "--mailbox", "a", "--dry-run"}, "--mailbox, --domain and --dry-run need --unattended"},
        {{"--prometheus"}, "--prometheus needs --check"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--warning", "2"}, "--warning is an option of --check"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--dns-server", "127.0.0.1", "--no-dns"},
         "--dns-server and --no-dns exclude each other"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--dns-server", "ns.example.com"},
         "--dns-server 'ns.example.com': " + DnsServerAddress::Parse("ns.example.com").Error},
        {{"--dns-server", "localhost"}, "--dns-server 'localhost': " + DnsServerAddress::Parse("localhost").Error},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--dns-server", "224.0.0.251:5353"},
         "--dns-server '224.0.0.251:5353': " + DnsServerAddress::Parse("224.0.0.251").Error},
        // Undo takes back what the run did: nothing to add to it.
        {{"--undo", "--dry-run"}, "--dry-run does not go with --undo"},
        {{"--undo="}, "--undo may not be empty"},
        // A script's unset name is refused, not taken for the newest run.
        {{"--undo", ""}, "--undo may not be empty"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--undo"}, "--unattended does not go with --undo"},
        {{"--undo", "--install-dir"}, "--install-dir needs a value"},
        // A missing name is named, not taken for an empty one.
        {{"--unattended", "--mailbox", "admin"}, "--unattended needs --domain DOMAIN"},
        {{"--unattended", "--domain", "example.com"}, "--unattended needs --mailbox NAME"},
        // Given twice, an option is refused rather than the last one taken.
        {{"--undo", "--undo"}, "--undo is given twice"},
        {{"--unattended", "--mailbox", "a", "--mailbox", "b", "--domain", "x"}, "--mailbox is given twice"},
        {{"--unattended", "--mailbox=a", "--mailbox=a", "--domain", "x"}, "--mailbox is given twice"},
        {{"--unattended", "--json", "--json", "--mailbox", "a", "--domain", "x"}, "--json is given twice"},
        {{"-h", "--help"}, "--help is given twice"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "0"},
         "--timeout '0': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "121"},
         "--timeout '121': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "-5"},
         "--timeout '-5': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "10s"},
         "--timeout '10s': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout", "99999999999"},
         "--timeout '99999999999': the time-out is a whole number of seconds from 1 to 120"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--timeout"}, "--timeout needs a value"},
        // A dry run sends nothing.
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--round-trip", "--dry-run"},
         "--round-trip and --dry-run exclude each other"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Parse(c.arguments) == ParsedArguments(WrongArguments{c.error}))
            << testing::PrintToString(c.arguments) << " is not refused with " << c.error;
    }
}

TEST(CommandLine, CheckTakesItsOwnOptions)
{
    const ParsedArguments parsed = Parse({"--check",
                                          "--mailbox",
                                          "monitor",
                                          "--domain",
                                          "example.com",
                                          "--password-file",
                                          "/etc/pw",
                                          "--dns-server",
                                          "127.0.0.1:5353",
                                          "--timeout",
                                          "5",
                                          "--warning",
                                          "0.5,delivery=20",
                                          "--critical=2,delivery=40",
                                          "--cert-days",
                                          "30,14",
                                          "--json",
                                          "--output",
                                          "/var/lib/bellwick.json",
                                          "--round-trip"});
    CheckOptions expected;
    expected.Format = CheckFormat::Json;
    expected.Output = "/var/lib/bellwick.json";
    expected.Mailbox = "monitor";
    expected.Domain = "example.com";
    expected.PasswordFile = "/etc/pw";
    expected.DnsServer = DnsServerAddress::Parse("127.0.0.1:5353").Server;
    expected.TimeoutSeconds = 5;
    expected.Thresholds = {std::chrono::milliseconds(500), std::chrono::seconds(2),  30, 14,
                           std::chrono::seconds(20),       std::chrono::seconds(40), {}, {}};
    expected.RoundTrip = true;
    EXPECT_TRUE(parsed == ParsedArguments(expected));

    EXPECT_TRUE(Parse({"--check"}) == ParsedArguments(CheckOptions{}));

    // As monitoring plugins are given them: the letters the guidelines
    // reserve, -v counted however it is spelt, and a lone empty word (an
    // unset '$ARG1$') nothing at all.
    CheckOptions conventional;
    conventional.TimeoutSeconds = 7;
    conventional.Thresholds.Warning = std::chrono::seconds(1);
    conventional.Thresholds.Critical = std::chrono::milliseconds(2500);
    conventional.Verbosity = 3;
    EXPECT_TRUE(Parse({"--check", "-t", "7", "-w", "1", "", "-c", "2.5", "-v", "-v", "--verbose"}) ==
                ParsedArguments(conventional));

    // A service's own limits beside the one for all, in any order.
    CheckOptions perService;
    perService.Thresholds.Warning = std::chrono::seconds(1);
    perService.Thresholds.ServiceWarning[static_cast<std::size_t>(Service::Smtp)] = std::chrono::milliseconds(500);
    perService.Thresholds.ServiceCritical[static_cast<std::size_t>(Service::Admin)] = std::chrono::seconds(3);
    perService.Thresholds.DeliveryCritical = std::chrono::seconds(60);
    EXPECT_TRUE(Parse({"--check", "--warning", "smtp=0.5,1", "--critical", "delivery=60,admin=3"}) ==
                ParsedArguments(perService));
    EXPECT_TRUE(std::holds_alternative<CheckOptions>(Parse({"--check", "--warning", "1.999", "--critical", "2"})));

    // Parts in any order, each once; what a part lacks is the check's to
    // say (UNKNOWN), not a refused command line.
    CheckOptions parts;
    parts.Only = CheckParts().Add(CheckPart::Dns).Add(CheckPart::Services);
    EXPECT_TRUE(Parse({"--check", "--only", "dns,services"}) == ParsedArguments(parts));
    parts.Only = CheckParts().Add(CheckPart::SignIns);
    EXPECT_TRUE(Parse({"--check", "--only=sign-ins"}) == ParsedArguments(parts));
    parts.Only = CheckParts().Add(CheckPart::Delivery);
    parts.RoundTrip = true;
    parts.Mailbox = "monitor";
    parts.Domain = "example.com";
    EXPECT_TRUE(Parse({"--check", "--only", "delivery", "--round-trip", "--mailbox", "monitor", "--domain",
                       "example.com"}) == ParsedArguments(parts));

    // Ranges as the guidelines write them: "@2:" alerts at 2 s already,
    // before "2" does.
    CheckOptions ranges;
    ranges.Thresholds.Warning = TimeRange(std::chrono::seconds(2), true);
    ranges.Thresholds.Critical = std::chrono::seconds(2);
    ranges.Thresholds.DeliveryWarning = std::chrono::seconds(30);
    EXPECT_TRUE(Parse({"--check", "-w", "@2:,delivery=~:30", "-c", "0:2"}) == ParsedArguments(ranges));
}

// The plugin's first line shows '~' as '-' (Nagios drops it from
// notifications): the ranges a refusal offers must still be ranges there.
TEST(CommandLine, ARefusedThresholdsAdviceHoldsNoTilde)
{
    for (const std::string_view value : {"soon", "10:", "@0:2", "~:", "1,1"}) {
        const ParsedArguments parsed = Parse({"--check", "-w", value});
        const RefusedCheck* refused = std::get_if<RefusedCheck>(&parsed);
        ASSERT_NE(refused, nullptr) << value;
        const std::size_t advice = refused->Error.find("': ");
        ASSERT_NE(advice, std::string::npos) << refused->Error;
        EXPECT_EQ(refused->Error.find('~', advice), std::string::npos) << refused->Error;
    }
}

// bootwell.exe refuses these where standard input is no pipe or file.
TEST(CommandLine, TellsWhichCommandsReadAPasswordFromStandardInput)
{
    const struct {
        std::vector<std::string_view> arguments;
        bool reads;
    } cases[] = {
        {{"--unattended", "--mailbox", "admin", "--domain", "example.com"}, true},
        {{"--unattended", "--dry-run", "--json", "--mailbox", "admin", "--domain", "example.com"}, true},
        {{"--check", "--mailbox", "monitor", "--domain", "example.com"}, true},
        {{"--check", "--mailbox", "monitor", "--domain", "example.com", "--password-file", "pw"}, false},
        {{"--check", "--domain", "example.com"}, false},
        // A part that signs in nowhere needs no password.
        {{"--check", "--mailbox", "monitor", "--domain", "example.com", "--only", "services,dns"}, false},
        {{"--check", "--mailbox", "monitor", "--domain", "example.com", "--only", "sign-ins"}, true},
        {{"--check"}, false},
        {{"--undo"}, false},
        {{"--help"}, false},
        {{"--version"}, false},
        {{"--dns-server", "127.0.0.1"}, false},
        {{}, false},
        {{"--unattended", "--bogus"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(ReadsPasswordFromInput(Parse(c.arguments)), c.reads);
    }
}

// Monitoring shows a check's first line, whatever it was: a wrong option is
// refused as a check that cannot tell, in the form asked for.
// What --warning and --critical take, as a refusal says it.
const std::string LimitsHelp =
    "seconds above 0 and at most 120, with at most six decimals (0.5), or a range of them (0:2, @2:), for the "
    "services, a service's own (smtp=0.5), or delivery=RANGE for the round trip, apart by commas "
    "(1,admin=@2:,delivery=30)";

const std::string PartsHelp =
    "one or more of services, sign-ins, certificate, dns, relay and delivery, apart by commas, each once";

TEST(CommandLine, WrongCheckArgumentsAreRefusedInTheFormAskedFor)
{
    const struct {
        std::vector<std::string_view> arguments;
        std::string error;
        CheckFormat format;
    } cases[] = {
        {{"--check", "--open-relay"}, "--open-relay does not go with --check", CheckFormat::Plugin},
        {{"--check", "--dry-run", "--json"}, "--dry-run does not go with --check", CheckFormat::Json},
        {{"--check", "--warning", "0", "--prometheus"}, "--warning '0': " + LimitsHelp, CheckFormat::Prometheus},
        {{"--check", "--critical", "1.2345678"}, "--critical '1.2345678': " + LimitsHelp, CheckFormat::Plugin},
        {{"--check", "--cert-days", "3651"},
         "--cert-days '3651': whole days from 0 to 3650 for a warning, or a warning's and a critical's apart by a "
         "comma (30,14)",
         CheckFormat::Plugin},
        {{"--check", "--cert-days", "14,30"},
         "--cert-days 14,30: the critical days are more than the warning's: a certificate warns (WARNING) before "
         "it is critical (CRITICAL)",
         CheckFormat::Plugin},
        {{"--check", "--timeout", "0"},
         "--timeout '0': the time-out is a whole number of seconds from 1 to 120",
         CheckFormat::Plugin},
        {{"--check", "--json", "--prometheus"}, "--json and --prometheus exclude each other", CheckFormat::Plugin},
        {{"--check", "--mailbox", "monitor"}, "--mailbox needs --domain DOMAIN", CheckFormat::Plugin},
        {{"--check", "--domain", "example.com", "--no-dns", "--dns-server", "[::1]"},
         "--dns-server and --no-dns exclude each other",
         CheckFormat::Plugin},
        // Whatever cannot be read at all is refused so too, in the form
        // that --json or --prometheus asks for wherever it stands.
        {{"--check", "--bogus"}, "unknown argument '--bogus'", CheckFormat::Plugin},
        {{"--json", "--check", "now"}, "unknown argument 'now'", CheckFormat::Json},
        {{"--check", "--prometheus", "--check"}, "--check is given twice", CheckFormat::Prometheus},
        {{"--check", "--json", "--mailbox", "a", "--mailbox", "b", "--domain", "x"},
         "--mailbox is given twice",
         CheckFormat::Json},
        {{"--check", "--mailbox"}, "--mailbox needs a value", CheckFormat::Plugin},
        {{"--check", "--mailbox", "--json"}, "--mailbox needs a value", CheckFormat::Json},
        {{"--check", "--mailbox=", "--prometheus"}, "--mailbox may not be empty", CheckFormat::Prometheus},
        {{"--check", "--mailbox", "a", "--domain", "x", "--password-file"},
         "--password-file needs a value",
         CheckFormat::Plugin},
        {{"--check=yes"}, "--check takes no value", CheckFormat::Plugin},
        {{"--check", "--json=yes"}, "--json takes no value", CheckFormat::Json},
        {{"--check", "--unattended"}, "--unattended does not go with --check", CheckFormat::Plugin},
        {{"--unattended", "--check", "--prometheus"}, "--unattended does not go with --check", CheckFormat::Prometheus},
        {{"--check", "--undo"}, "--undo does not go with --check", CheckFormat::Plugin},
        // An empty value is refused, a lone empty word is not: a threshold
        // never silently goes.
        {{"--check", "--warning", ""}, "--warning may not be empty", CheckFormat::Plugin},
        {{"--check", "-w", "", "-c", "2"}, "-w may not be empty", CheckFormat::Plugin},
        {{"--check", "--critical="}, "--critical may not be empty", CheckFormat::Plugin},
        {{"--check", "-t"}, "-t needs a value", CheckFormat::Plugin},
        {{"--check", "-w", "-c", "2"}, "-w needs a value", CheckFormat::Plugin},
        {{"--check", "-t", "5", "--timeout", "6"}, "--timeout is given twice", CheckFormat::Plugin},
        {{"--check", "--verbose=2"}, "--verbose takes no value", CheckFormat::Plugin},
        // A service is slow (WARNING) before it is too slow (CRITICAL).
        {{"--check", "--warning", "5", "--critical", "2"},
         "--warning 5 is not below --critical 2: a service is slow (WARNING) before it is too slow (CRITICAL)",
         CheckFormat::Plugin},
        {{"--check", "--warning", "0.5", "--critical", "0.500", "--json"},
         "--warning 0.5 is not below --critical 0.5: a service is slow (WARNING) before it is too slow (CRITICAL)",
         CheckFormat::Json},
        {{"--check", "--warning", "delivery=30", "--critical", "delivery=30"},
         "--warning delivery=30 is not below --critical delivery=30: mail is slow (WARNING) before it is too slow "
         "(CRITICAL)",
         CheckFormat::Plugin},
        {{"--check", "--warning", "1,1"}, "--warning '1,1': " + LimitsHelp, CheckFormat::Plugin},
        {{"--check", "--warning", "delivery="}, "--warning 'delivery=': " + LimitsHelp, CheckFormat::Plugin},
        {{"--check", "--warning", "imap=1"}, "--warning 'imap=1': " + LimitsHelp, CheckFormat::Plugin},
        {{"--check", "--warning", "smtp=1,smtp=2"}, "--warning 'smtp=1,smtp=2': " + LimitsHelp, CheckFormat::Plugin},
        // A service's own limits are judged as they meet the others'.
        {{"--check", "--warning", "smtp=2", "--critical", "1"},
         "--warning 2 is not below --critical 1 for smtp: a service is slow (WARNING) before it is too slow "
         "(CRITICAL)",
         CheckFormat::Plugin},
        {{"--check", "--round-trip"}, "--round-trip needs --mailbox NAME", CheckFormat::Plugin},
        {{"--check", "--only", "imap"}, "--only 'imap': " + PartsHelp, CheckFormat::Plugin},
        {{"--check", "--only", "dns,dns"}, "--only 'dns,dns': " + PartsHelp, CheckFormat::Plugin},
        {{"--check", "--only", "dns,"}, "--only 'dns,': " + PartsHelp, CheckFormat::Plugin},
        {{"--check", "--only", "DNS", "--json"}, "--only 'DNS': " + PartsHelp, CheckFormat::Json},
        {{"--check", "--only", ""}, "--only may not be empty", CheckFormat::Plugin},
        {{"--check", "--only"}, "--only needs a value", CheckFormat::Plugin},
        {{"--check", "--only", "services", "--only", "dns"}, "--only is given twice", CheckFormat::Plugin},
        // The one part that changes something is never left out silently.
        {{"--check", "--mailbox", "m", "--domain", "example.com", "--round-trip", "--only", "sign-ins"},
         "--round-trip needs delivery among the parts of --only",
         CheckFormat::Plugin},
        // A range with a lower bound would alert on fast answers.
        {{"--check", "-w", "10:"},
         "--warning '10:': a range with a start above 0 alerts on answers faster than it, which says nothing of a "
         "service; give the time it may take (2 or 0:2 alert above 2 s), or @2: for 2 s and more",
         CheckFormat::Plugin},
        {{"--check", "-c", "delivery=@0:2", "--json"},
         "--critical 'delivery=@0:2': an inverted range with an end alerts on answers up to its end, fast ones; give "
         "@2: "
         "for 2 s and more, or 2 for more than 2 s",
         CheckFormat::Json},
        {{"--check", "-w", "2", "-c", "@2:"},
         "--warning 2 is not below --critical @2:: a service is slow (WARNING) before it is too slow (CRITICAL)",
         CheckFormat::Plugin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ParsedArguments parsed = Parse(c.arguments);
        const RefusedCheck* refused = std::get_if<RefusedCheck>(&parsed);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->Error, c.error);
        EXPECT_EQ(refused->Format, c.format);
    }
}

// A refused check is written where the one --output given sends it,
// whatever else is wrong; told before anything else is read.
TEST(CommandLine, RefusedCheckGoesWhereItsOneOutputIsGiven)
{
    const struct {
        std::vector<std::string_view> arguments;
        std::optional<std::string> output;
    } cases[] = {
        {{"--check", "--bogus", "--output", "a.prom"}, "a.prom"},
        {{"--check", "--output=a.prom", "--warning", "soon"}, "a.prom"},
        {{"--output", "a.prom", "--check", "--mailbox"}, "a.prom"},
        {{"--check", "--output", "--json"}, std::nullopt},
        {{"--check", "--output=", "--json"}, std::nullopt},
        {{"--check", "--output", "a.prom", "--output=b.prom"}, std::nullopt},
        {{"--unattended", "--output", "a.prom"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = Parse(c.arguments);
        const RefusedCheck* refused = std::get_if<RefusedCheck>(&parsed);
        EXPECT_EQ(refused ? refused->Output : std::nullopt, c.output) << testing::PrintToString(c.arguments);
    }
}

TEST(CommandLine, StartedAsThePluginItIsTheCheck)
{
    const struct {
        std::string_view program;
        std::vector<std::string_view> given;
        std::vector<std::string_view> read;
    } cases[] = {
        {"/usr/lib/nagios/plugins/check_bellwick", {"--warning", "2"}, {"--check", "--warning", "2"}},
        {"check_bellwick", {}, {"--check"}},
        {"./check_bellwick", {"--check"}, {"--check", "--check"}},
        // Its help and version are the check's.
        {"check_bellwick", {"--help"}, {"--check", "--help"}},
        {"check_bellwick", {"-h"}, {"--check", "-h"}},
        {"check_bellwick", {"--version"}, {"--check", "--version"}},
        {"check_bellwick", {"--help", "--json"}, {"--check", "--help", "--json"}},
        {"/usr/bin/bootwell", {"--undo"}, {"--undo"}},
        {"/opt/check_bellwick.old", {}, {}},
        {"/opt/check_bellwick/bootwell", {"--json"}, {"--json"}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArgumentsAsStarted(c.program, c.given), c.read) << c.program;
    }
}

// The forms are made from the rules the arguments are read by: each option
// of each command, with the name of its value, in lines a terminal shows
// whole.
TEST(CommandLine, UsageShowsEachCommandsForm)
{
    const std::string_view usage = UsageText();
    EXPECT_EQ(usage.substr(0, usage.find("\n\n") + 1),
              "Usage: bootwell [--install-dir DIR] [--dns-server ADDRESS]\n"
              "                                     open the initialise wizard\n"
              "       bootwell --unattended --mailbox NAME --domain DOMAIN [--open-relay]\n"
              "                [--update-password] [--timeout SECONDS]\n"
              "                [--dns-server ADDRESS | --no-dns] [--round-trip | --dry-run]\n"
              "                [--json] [--install-dir DIR]\n"
              "                                     run Setup without a display; the password\n"
              "                                     is read from standard input\n"
              "       bootwell --undo [RUN] [--json] [--install-dir DIR]\n"
              "                                     take back the last run's changes; with\n"
              "                                     RUN, only where that run is the last\n"
              "       bootwell --check [--mailbox NAME --domain DOMAIN [--password-file FILE]]\n"
              "                [--round-trip] [--dns-server ADDRESS | --no-dns]\n"
              "                [--timeout SECONDS] [--warning LIMITS] [--critical LIMITS]\n"
              "                [--cert-days DAYS[,DAYS]] [--only PARTS] [--verbose]\n"
              "                [--json | --prometheus] [--output FILE] [--install-dir DIR]\n"
              "                                     check the running server, for monitoring\n"
              "       bootwell -h | --help          print this help\n"
              "       bootwell -V | --version       print the version\n");
    EXPECT_NE(usage.find("(1 to 120 seconds; 120 by\ndefault)"), std::string_view::npos);
    EXPECT_NE(usage.find("(10 by default: within 9 seconds)"), std::string_view::npos);
}

// The help is read in a terminal of 80 columns: no line of it is wider than
// 79, which some terminals wrap at.
TEST(CommandLine, HelpFitsATerminal)
{
    for (const std::string_view help : {UsageText(), CheckUsageText()}) {
        for (std::size_t at = 0; at < help.size();) {
            const std::size_t end = std::min(help.find('\n', at), help.size());
            EXPECT_LE(end - at, 79U) << help.substr(at, end - at);
            at = end + 1;
        }
    }
}

// A form names no option that the arguments cannot hold.
TEST(CommandLine, EachOptionTheUsageNamesIsOneTheParserReads)
{
    const std::string_view usage = UsageText();
    const std::string_view forms = usage.substr(0, usage.find("\n\n"));
    std::size_t named = 0;
    for (std::size_t at = forms.find("--"); at != std::string_view::npos; at = forms.find("--", at + 1)) {
        const std::string option(forms.substr(at, forms.find_first_of(" ]\n", at) - at));
        const ParsedArguments parsed = Parse({option});
        const WrongArguments* wrong = std::get_if<WrongArguments>(&parsed);
        EXPECT_TRUE(wrong == nullptr || !wrong->Error.starts_with("unknown argument")) << option;
        ++named;
    }
    EXPECT_GT(named, 0U);
}

// What each form does starts in one column, on each line of the usage.
TEST(CommandLine, UsageColumnsAreAligned)
{
    const std::string_view usage = UsageText().substr(0, UsageText().find("\n\n"));
    const std::size_t wizard = usage.find("open the initialise wizard");
    const std::size_t column = wizard - (usage.rfind('\n', wizard) + 1);
    std::size_t described = 0;
    for (std::size_t at = 0; at < usage.size(); at = usage.find('\n', at) + 1) {
        const std::string_view line = usage.substr(at, usage.find('\n', at) - at);
        const std::size_t start = line.find_first_not_of(' ');
        const std::size_t gap = line.find("  ", start);
        if (gap == std::string_view::npos && start < column) {
            continue;  // a form that goes on to the next line
        }
        ++described;
        EXPECT_EQ(gap == std::string_view::npos ? start : line.find_first_not_of(' ', gap), column) << line;
        if (usage.find('\n', at) == std::string_view::npos) {
            break;
        }
    }
    EXPECT_EQ(described, 8U);
    EXPECT_NE(usage.find("-h | --help"), std::string_view::npos);
}

// Started as the plugin, or with --check, the help is the check's: its form
// as check_bellwick, in lines a terminal shows whole, the letters plugins
// know, and nothing of the wizard's.
TEST(CommandLine, TheCheckHasAHelpOfItsOwn)
{
    const std::string_view help = CheckUsageText();
    EXPECT_TRUE(help.starts_with("Usage: check_bellwick [--mailbox NAME --domain DOMAIN [--password-file FILE]]\n"))
        << help;
    EXPECT_NE(help.find("bootwell --check takes the same."), std::string_view::npos);
    for (const std::string_view letters :
         {"--timeout (-t)", "--warning (-w)", "--critical (-c)", "(-v,", "(-h)", "(-V)"}) {
        EXPECT_NE(help.find(letters), std::string_view::npos) << letters;
    }
    EXPECT_EQ(help.find("--unattended"), std::string_view::npos);
    for (std::size_t at = 0; at < help.size(); at = help.find('\n', at) + 1) {
        EXPECT_LE(help.find('\n', at) - at, 79U) << help.substr(at, help.find('\n', at) - at);
    }
}

}  // namespace
}  // namespace bootwell
