#include "app/cli/CommandLine.h"

#include "path/FilePath.h"
#include "text/DecimalNumber.h"

#include <algorithm>
#include <array>
#include <map>

namespace bootwell {

namespace {

// The commands an option belongs to; --undo, --help and --version stand
// alone.
enum Use : unsigned { Alone = 0, ForRun = 1, ForCheck = 2, ForDialog = 4 };

struct OptionRule {
    std::string_view Name;
    // How the usage names its value; "" for a switch, which takes none.
    std::string_view ValueName;
    unsigned Uses = Alone;
};

constexpr auto Rules = std::to_array<OptionRule>({
    {"--unattended", "", ForRun},
    {"--check", "", ForCheck},
    {"--mailbox", "NAME", ForRun | ForCheck},
    {"--domain", "DOMAIN", ForRun | ForCheck},
    {"--open-relay", "", ForRun},
    {"--timeout", "SECONDS", ForRun | ForCheck},
    {"--dns-server", "ADDRESS", ForRun | ForCheck | ForDialog},
    {"--no-dns", "", ForRun | ForCheck},
    {"--dry-run", "", ForRun},
    {"--json", "", ForRun | ForCheck},
    {"--password-file", "FILE", ForCheck},
    {"--warning", "SECONDS", ForCheck},
    {"--critical", "SECONDS", ForCheck},
    {"--cert-days", "DAYS", ForCheck},
    {"--prometheus", "", ForCheck},
    {"--output", "FILE", ForCheck},
    {"--undo", "", Alone},
    {"--help", "", Alone},
    {"--version", "", Alone},
});

constexpr std::string_view ShortHelp = "-h";
constexpr std::string_view LongPrefix = "--";
constexpr char ValueSign = '=';

const OptionRule* RuleNamed(std::string_view name)
{
    if (name == ShortHelp) {
        name = "--help";
    }
    for (const OptionRule& rule : Rules) {
        if (rule.Name == name) {
            return &rule;
        }
    }
    return nullptr;
}

// An argument that can only be meant as an option, never as a value.
bool LooksLikeAnOption(std::string_view argument) { return argument.starts_with(LongPrefix) || argument == ShortHelp; }

ParsedArguments Refused(std::string error, RefusalForm form = RefusalForm::Usage)
{
    return {std::nullopt, std::nullopt, std::move(error), form, std::nullopt};
}

// Each option given, by its rule's name, with its value ("" for a switch).
using GivenOptions = std::map<std::string_view, std::string>;

std::optional<int> TimeoutSeconds(std::string_view text)
{
    const std::optional<int> seconds = ParseDecimal<int>(text);
    if (!seconds || *seconds < 1 || *seconds > UnattendedOptions::MaxTimeoutSeconds) {
        return std::nullopt;
    }
    return seconds;
}

// Reads each argument into `given`; the error when one cannot be.
std::string Gather(std::span<const std::string_view> arguments, GivenOptions& given)
{
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        const std::size_t sign = argument.starts_with(LongPrefix) ? argument.find(ValueSign) : std::string_view::npos;
        const std::string name(argument.substr(0, sign));
        const OptionRule* rule = RuleNamed(name);
        if (rule == nullptr) {
            return "unknown argument '" + std::string(argument) + "'";
        }
        std::string value;
        if (rule->ValueName.empty()) {
            if (sign != std::string_view::npos) {
                return name + " takes no value";
            }
        } else if (sign != std::string_view::npos) {
            value = argument.substr(sign + 1);
        } else if (at + 1 < arguments.size() && !LooksLikeAnOption(arguments[at + 1])) {
            value = arguments[++at];
        } else {
            return name + " needs a value";
        }
        if (!rule->ValueName.empty() && value.empty()) {
            return name + " may not be empty";
        }
        if (!given.emplace(rule->Name, std::move(value)).second) {
            return name + " is given twice";
        }
    }
    return {};
}

// The first option given that `use` does not take; "" when there is none.
std::string_view Foreign(const GivenOptions& given, unsigned uses)
{
    for (const OptionRule& rule : Rules) {
        if (given.contains(rule.Name) && (rule.Uses & uses) == 0) {
            return rule.Name;
        }
    }
    return {};
}

std::string ReadDnsServer(const GivenOptions& given, std::optional<DnsServerAddress>& dnsServer)
{
    if (const auto server = given.find("--dns-server"); server != given.end()) {
        ParsedDnsServer parsed = DnsServerAddress::Parse(server->second);
        if (!parsed.Server) {
            return "--dns-server '" + server->second + "': " + parsed.Error;
        }
        dnsServer = parsed.Server;
    }
    return {};
}

// The values that the run and the check read alike; the error when one is
// wrong.
std::string ReadShared(const GivenOptions& given, int& timeoutSeconds, std::optional<DnsServerAddress>& dnsServer,
                       bool& noDns)
{
    if (const auto timeout = given.find("--timeout"); timeout != given.end()) {
        const std::optional<int> seconds = TimeoutSeconds(timeout->second);
        if (!seconds) {
            return "--timeout '" + timeout->second + "': the time-out is a whole number of seconds from 1 to " +
                   std::to_string(UnattendedOptions::MaxTimeoutSeconds);
        }
        timeoutSeconds = *seconds;
    }
    if (std::string error = ReadDnsServer(given, dnsServer); !error.empty()) {
        return error;
    }
    noDns = given.contains("--no-dns");
    if (dnsServer && noDns) {
        return "--dns-server and --no-dns exclude each other";
    }
    return {};
}

std::optional<std::string> Value(const GivenOptions& given, std::string_view name)
{
    const auto found = given.find(name);
    return found == given.end() ? std::nullopt : std::optional(found->second);
}

// How arguments that cannot be run are refused, told before any is read:
// where one is --check (given a value or not), as a check that cannot tell,
// in the form that --json or --prometheus asks for (the plugin's line when
// both or neither do).
RefusalForm RefusalFormOf(std::span<const std::string_view> arguments)
{
    const auto named = [arguments](std::string_view name) {
        return std::any_of(arguments.begin(), arguments.end(), [name](std::string_view argument) {
            return argument.starts_with(LongPrefix) && argument.substr(0, argument.find(ValueSign)) == name;
        });
    };
    if (!named("--check")) {
        return RefusalForm::Usage;
    }
    const bool json = named("--json");
    const bool prometheus = named("--prometheus");
    return json && !prometheus   ? RefusalForm::CheckJson
           : prometheus && !json ? RefusalForm::CheckPrometheus
                                 : RefusalForm::CheckPlugin;
}

// The file the only --output among the arguments names, found as
// RefusalFormOf finds --check: before the arguments are read, so that a
// check refused for any of them still says so where its result goes.
// Nothing where there is none, or more than one.
std::optional<std::string> OutputOf(std::span<const std::string_view> arguments)
{
    constexpr std::string_view name = "--output";
    std::optional<std::string> output;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        const std::size_t sign = argument.starts_with(LongPrefix) ? argument.find(ValueSign) : std::string_view::npos;
        if (argument.substr(0, sign) != name) {
            continue;
        }
        std::string_view value;
        if (sign != std::string_view::npos) {
            value = argument.substr(sign + 1);
        } else if (at + 1 < arguments.size() && !LooksLikeAnOption(arguments[at + 1])) {
            value = arguments[++at];
        }
        if (output || value.empty()) {
            return std::nullopt;
        }
        output = std::string(value);
    }
    return output;
}

ParsedArguments CheckArguments(const GivenOptions& given, RefusalForm form)
{
    // Whatever else stands beside --check, --help, --version and --undo
    // among it, is no check: a monitoring system that ran it would read its
    // exit code as a state.
    if (const std::string_view foreign = Foreign(given, ForCheck); !foreign.empty()) {
        return Refused(std::string(foreign) + " does not go with --check", form);
    }
    CheckOptions options;
    options.Json = given.contains("--json");
    options.Prometheus = given.contains("--prometheus");
    options.Mailbox = Value(given, "--mailbox").value_or("");
    options.Domain = Value(given, "--domain").value_or("");
    options.PasswordFile = Value(given, "--password-file");
    options.Output = Value(given, "--output");
    if (std::string error = ReadShared(given, options.TimeoutSeconds, options.DnsServer, options.NoDns);
        !error.empty()) {
        return Refused(std::move(error), form);
    }
    for (const auto& [name, threshold] :
         {std::pair{"--warning", &options.Thresholds.Warning}, std::pair{"--critical", &options.Thresholds.Critical}}) {
        if (const std::optional<std::string> text = Value(given, name)) {
            *threshold = ParseCheckSeconds(*text);
            if (!*threshold) {
                return Refused(std::string(name) + " '" + *text +
                                   "': seconds above 0 and at most 120, with at most six decimals (0.5)",
                               form);
            }
        }
    }
    if (const std::optional<std::string> text = Value(given, "--cert-days")) {
        const std::optional<int> days = ParseCertificateDays(*text);
        if (!days) {
            return Refused(
                "--cert-days '" + *text + "': whole days from 0 to " + std::to_string(CheckOptions::MaxCertificateDays),
                form);
        }
        options.Thresholds.CertificateDays = *days;
    }
    if (std::string conflict = CheckOptionsConflict(options); !conflict.empty()) {
        return Refused(std::move(conflict), form);
    }
    return {std::nullopt, options, {}, form, std::nullopt};
}

ParsedArguments RunArguments(const GivenOptions& given)
{
    if (const std::string_view foreign = Foreign(given, ForRun); !foreign.empty()) {
        return Refused(std::string(foreign) + " is an option of --check");
    }
    for (const std::string_view needed : {"--mailbox", "--domain"}) {
        if (!given.contains(needed)) {
            return Refused("--unattended needs " + std::string(needed) + " " +
                           std::string(RuleNamed(needed)->ValueName));
        }
    }
    UnattendedOptions options;
    options.Unattended = true;
    options.OpenRelay = given.contains("--open-relay");
    options.Json = given.contains("--json");
    options.DryRun = given.contains("--dry-run");
    options.Mailbox = given.at("--mailbox");
    options.Domain = given.at("--domain");
    if (std::string error = ReadShared(given, options.TimeoutSeconds, options.DnsServer, options.NoDns);
        !error.empty()) {
        return Refused(std::move(error));
    }
    return {options, std::nullopt, {}, RefusalForm::Usage, std::nullopt};
}

// Neither a run nor a check: the dialog, which takes --dns-server alone.
ParsedArguments DialogArguments(const GivenOptions& given)
{
    if (const std::string_view checkOnly = Foreign(given, ForDialog | ForRun); !checkOnly.empty()) {
        return Refused(std::string(checkOnly) + " needs --check");
    }
    if (!Foreign(given, ForDialog).empty()) {
        return Refused(
            "--mailbox, --domain, --open-relay, --timeout, --no-dns, --dry-run and --json need --unattended");
    }
    UnattendedOptions options;
    options.Dialog = true;
    if (std::string error = ReadDnsServer(given, options.DnsServer); !error.empty()) {
        return Refused(std::move(error));
    }
    return {options, std::nullopt, {}, RefusalForm::Usage, std::nullopt};
}

}  // namespace

bool ReadsPasswordFromInput(const ParsedArguments& parsed)
{
    if (parsed.Check) {
        return !parsed.Check->Mailbox.empty() && !parsed.Check->PasswordFile;
    }
    const std::optional<UnattendedOptions>& options = parsed.Options;
    return options && !options->Help && !options->Version && !options->Undo && !options->Dialog;
}

std::string_view UsageText()
{
    return "Usage: bootwell [--dns-server ADDRESS]\n"
           "                                     open the initialise wizard\n"
           "       bootwell --unattended --mailbox NAME --domain DOMAIN [--open-relay]\n"
           "                [--timeout SECONDS] [--dns-server ADDRESS | --no-dns]\n"
           "                [--dry-run] [--json]\n"
           "                                     run Setup without a display; the password\n"
           "                                     is read from standard input\n"
           "       bootwell --undo               take back the last run's changes\n"
           "       bootwell --check [--mailbox NAME --domain DOMAIN [--password-file FILE]]\n"
           "                [--dns-server ADDRESS | --no-dns] [--timeout SECONDS]\n"
           "                [--warning SECONDS] [--critical SECONDS] [--cert-days DAYS]\n"
           "                [--json | --prometheus] [--output FILE]\n"
           "                                     check the running server, for monitoring\n"
           "       bootwell -h | --help          print this help\n"
           "       bootwell --version            print the version\n"
           "\n"
           "Without --open-relay, SMTP clients must authenticate (the relay is closed);\n"
           "with it, SMTP authentication is turned off (the relay is open).\n"
           "--timeout bounds each network stage of a run as a whole: the four probes\n"
           "at once, then the new mailbox's sign-ins at once (1 to 120 seconds; 120 by\n"
           "default). For --check it bounds the whole check, which ends a second before\n"
           "it (10 by default: within 9 seconds).\n"
           "Beside the probes, a run asks DNS about the domain (MX, SPF, DMARC and this\n"
           "machine's reverse names, within 10 seconds at most) and lists the records to\n"
           "publish; --dns-server asks that server (192.0.2.53, 192.0.2.53:5353,\n"
           "[2001:db8::53]:5353) instead of the system's, --no-dns asks none.\n"
           "--dry-run changes nothing, probes no service and asks no DNS server: it prints\n"
           "the diff of each file the run would change, then what the run would do.\n"
           "--json prints, instead of the report, one JSON object: the domain's and the\n"
           "mailbox's outcomes, the POP3 user, the SMTP authentication setting, each\n"
           "service with whether it answered and why not, the files changed (with their\n"
           "diffs in a dry run), the backup folder, the DNS findings, and the report itself.\n"
           "Each run keeps the files it changes, as they were, in bootwell-backup/ of the\n"
           "installation (the last ten runs). --undo restores the newest of them when\n"
           "every file is still what that run wrote, and else restores nothing.\n"
           "--check changes nothing: it probes the services, signs in with the mailbox\n"
           "given (the password from --password-file or one line of standard input),\n"
           "reads the admin service's certificate and asks DNS, and prints what it found\n"
           "as a monitoring plugin does: exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN\n"
           "(also for an argument it cannot run, or an interrupt, in the form asked for).\n"
           "--output writes that to FILE instead, whole (beside it first, then renamed\n"
           "over it), with mode 0644; a link there, or no such folder, is UNKNOWN.\n"

           "Interrupted (Ctrl-C, SIGTERM), a run finishes the save in progress, starts no\n"
           "other and waits for no service; it says on standard error what it saved, which\n"
           "--undo takes back, and exits with 130 (143 for SIGTERM).\n"
           "Exit codes: 0 everything set up (or would be) and every service answered, or\n"
           "the run taken back; 1 the run reported a failure, or nothing was taken back;\n"
           "2 wrong arguments or form.\n";
}

ParsedArguments ParseArguments(std::span<const std::string_view> arguments)
{
    const RefusalForm form = RefusalFormOf(arguments);
    GivenOptions given;
    std::string error = Gather(arguments, given);
    if (form != RefusalForm::Usage) {
        ParsedArguments parsed = error.empty() ? CheckArguments(given, form) : Refused(std::move(error), form);
        if (!parsed.Check) {
            parsed.RefusalOutput = OutputOf(arguments);
        }
        return parsed;
    }
    if (!error.empty()) {
        return Refused(std::move(error));
    }
    UnattendedOptions options;
    options.Help = given.contains("--help");
    options.Version = given.contains("--version");
    options.Undo = given.contains("--undo");
    if (options.Help || options.Version) {
        return {options, std::nullopt, {}, RefusalForm::Usage, std::nullopt};
    }
    if (options.Undo) {
        // It takes back a run, whichever it was: nothing else to say.
        if (given.size() > 1) {
            return Refused("--undo takes no other option");
        }
        return {options, std::nullopt, {}, RefusalForm::Usage, std::nullopt};
    }
    return given.contains("--unattended") ? RunArguments(given) : DialogArguments(given);
}

std::vector<std::string_view> ArgumentsAsStarted(std::string_view program, std::span<const std::string_view> arguments)
{
    // Alone, --help and --version are what a plugin is asked them for, as
    // every monitoring plugin answers them: not an argument of the check.
    const bool alone =
        arguments.size() == 1 && (arguments[0] == "-h" || arguments[0] == "--help" || arguments[0] == "--version");
    std::vector<std::string_view> read;
    if (NameOf(std::string(program)) == PluginName && !alone) {
        read.push_back("--check");
    }
    read.insert(read.end(), arguments.begin(), arguments.end());
    return read;
}

}  // namespace bootwell
