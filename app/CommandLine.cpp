/*
 * Reads the program's arguments into UnattendedOptions against a fixed table of option rules, and
 * supplies the usage text. ParseArguments works in two passes. It first collects every option by
 * its rule's name, refusing unknown, duplicate, empty or misplaced values. It then applies the
 * mode rules in order: help or version wins outright, undo stands alone, and anything else needs
 * --unattended with a mailbox and a domain. Each refusal is returned at once as a ParsedArguments
 * with no options and a message naming the argument.
 */
#include "app/CommandLine.h"

#include <array>
#include <charconv>
#include <map>

namespace bootwell {

namespace {

// One accepted option: the name as typed after "--", and whether it takes a value.
struct OptionRule {
    std::string_view Name;
    // How the usage names its value; "" for a switch, which takes none.
    std::string_view ValueName;
};

// Every option ParseArguments accepts; an argument whose name is not in this table is refused as
// unknown.
constexpr auto Rules = std::to_array<OptionRule>({
    {"--unattended", ""},
    {"--mailbox", "NAME"},
    {"--domain", "DOMAIN"},
    {"--open-relay", ""},
    {"--timeout", "SECONDS"},
    {"--dry-run", ""},
    {"--json", ""},
    {"--undo", ""},
    {"--help", ""},
    {"--version", ""},
});

constexpr std::string_view ShortHelp = "-h";
constexpr std::string_view LongPrefix = "--";
constexpr char ValueSign = '=';

// "-h" is looked up as "--help", so both spellings share one rule and one map key. As a result,
// "-h --help" is refused as given twice.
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

// A refusal carries no options, only the message.
ParsedArguments Refused(std::string error) { return {std::nullopt, std::move(error)}; }

// std::from_chars must consume the whole text, so "12x", " 12" and "+12" are refused, and so is an
// out-of-range number. "0" and "121" parse but fall outside 1 to MaxTimeoutSeconds.
std::optional<int> TimeoutSeconds(std::string_view text)
{
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // `end` is compared with the text's end so that trailing characters after the digits also
    // refuse the value.
    if (error != std::errc() || end != text.data() + text.size() || seconds < 1 ||
        seconds > UnattendedOptions::MaxTimeoutSeconds) {
        return std::nullopt;
    }
    return seconds;
}

}  // namespace

std::string_view UsageText()
{
    return "Usage: bootwell                      open the initialise wizard\n"
           "       bootwell --unattended --mailbox NAME --domain DOMAIN [--open-relay]\n"
           "                [--timeout SECONDS] [--dry-run] [--json]\n"
           "                                     run Setup without a display; the password\n"
           "                                     is read from standard input\n"
           "       bootwell --undo               take back the last run's changes\n"
           "       bootwell -h | --help          print this help\n"
           "       bootwell --version            print the version\n"
           "\n"
           "Without --open-relay, SMTP clients must authenticate (the relay is closed);\n"
           "with it, SMTP authentication is turned off (the relay is open).\n"
           "--timeout bounds each network stage of a run as a whole: the four probes\n"
           "at once, then the new mailbox's sign-ins at once (1 to 120 seconds; 120 by\n"
           "default).\n"
           "--dry-run changes nothing and probes no service: it prints the diff of each\n"
           "file the run would change, then what the run would do.\n"
           "--json prints, instead of the report, one JSON object: the domain's and the\n"
           "mailbox's outcomes, the POP3 user, the SMTP authentication setting, each\n"
           "service with whether it answered and why not, the files changed (with their\n"
           "diffs in a dry run), the backup folder, and the report itself.\n"
           "Each run keeps the files it changes, as they were, in bootwell-backup/ of the\n"
           "installation (the last ten runs). --undo restores the newest of them when\n"
           "every file is still what that run wrote, and else restores nothing.\n"
           "Interrupted (Ctrl-C, SIGTERM), a run finishes the save in progress, starts no\n"
           "other and waits for no service; it says on standard error what it saved, which\n"
           "--undo takes back, and exits with 130 (143 for SIGTERM).\n"
           "Exit codes: 0 everything set up (or would be) and every service answered, or\n"
           "the run taken back; 1 the run reported a failure, or nothing was taken back;\n"
           "2 wrong arguments or form.\n";
}

// Duplicates, empty values and unknown names are all refused in the first loop, before any mode
// rule is checked. Every error therefore names the first offending argument in order.
ParsedArguments ParseArguments(std::span<const std::string_view> arguments)
{
    // Each option given, by its rule's name, with its value.
    std::map<std::string_view, std::string> given;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        // Only a "--" argument is split at '='. "-h=x" keeps its whole text as the name and is
        // refused as unknown. For "--mailbox=admin" the sign is at 9, giving the name "--mailbox"
        // and the value "admin".
        const std::size_t sign = argument.starts_with(LongPrefix) ? argument.find(ValueSign) : std::string_view::npos;
        const std::string name(argument.substr(0, sign));
        const OptionRule* rule = RuleNamed(name);
        if (rule == nullptr) {
            return Refused("unknown argument '" + std::string(argument) + "'");
        }
        std::string value;
        if (rule->ValueName.empty()) {
            if (sign != std::string_view::npos) {
                return Refused(name + " takes no value");
            }
        } else if (sign != std::string_view::npos) {
            value = argument.substr(sign + 1);
        } else if (at + 1 < arguments.size() && !LooksLikeAnOption(arguments[at + 1])) {
            value = arguments[++at];
        } else {
            return Refused(name + " needs a value");
        }
        // "--domain=" reaches here with an empty value and is refused. A switch always has an
        // empty value and is exempt.
        if (!rule->ValueName.empty() && value.empty()) {
            return Refused(name + " may not be empty");
        }
        // The map's keys view the rule names in the static Rules table, not the argument, so they
        // stay valid for the map's whole life.
        if (!given.emplace(rule->Name, std::move(value)).second) {
            return Refused(name + " is given twice");
        }
    }

    const auto has = [&given](std::string_view name) { return given.contains(name); };
    UnattendedOptions options;
    options.Help = has("--help");
    options.Version = has("--version");
    options.Unattended = has("--unattended");
    options.OpenRelay = has("--open-relay");
    options.Json = has("--json");
    options.DryRun = has("--dry-run");
    options.Undo = has("--undo");
    // Help and version end parsing before any other rule, so "--help --undo" or "--version
    // --mailbox x" are accepted without the unattended checks.
    if (options.Help || options.Version) {
        return {options, {}};
    }
    if (options.Undo) {
        // It takes back a run, whichever it was: nothing else to say.
        if (given.size() > 1) {
            return Refused("--undo takes no other option");
        }
        return {options, {}};
    }
    // Any remaining option without --unattended reaches here, including a lone --mailbox.
    if (!options.Unattended) {
        return Refused("--mailbox, --domain, --open-relay, --timeout, --dry-run and --json need --unattended");
    }
    // The mailbox is checked before the domain, so when both are missing the error names only
    // --mailbox, with its value name from the table: "--unattended needs --mailbox NAME".
    for (const std::string_view needed : {"--mailbox", "--domain"}) {
        if (!has(needed)) {
            return Refused("--unattended needs " + std::string(needed) + " " +
                           std::string(RuleNamed(needed)->ValueName));
        }
    }
    // operator[] cannot insert here because the loop above proved both keys present.
    options.Mailbox = given["--mailbox"];
    options.Domain = given["--domain"];
    // Without --timeout, TimeoutSeconds keeps its default of DefaultTimeoutSeconds.
    if (has("--timeout")) {
        const std::string& text = given["--timeout"];
        const std::optional<int> seconds = TimeoutSeconds(text);
        if (!seconds) {
            return Refused("--timeout '" + text + "': the time-out is a whole number of seconds from 1 to " +
                           std::to_string(UnattendedOptions::MaxTimeoutSeconds));
        }
        options.TimeoutSeconds = *seconds;
    }
    return {options, {}};
}

}  // namespace bootwell
