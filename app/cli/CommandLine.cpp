#include "app/cli/CommandLine.h"

#include "app/host/ProgramConventions.h"
#include "path/FilePath.h"
#include "probe/dns/DnsCheck.h"
#include "text/DecimalNumber.h"
#include "text/ListText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <map>

namespace bootwell {

namespace {

struct OptionRule {
    std::string_view Name;
    // How the usage names its value; "" for a switch, which takes none.
    std::string_view ValueName;
    // The letter monitoring plugins know it by, its value the next
    // argument: "" for none.
    std::string_view Short = "";
    // Counted where given again, not refused.
    bool Repeatable = false;
    // Its value may be left out, then "": taken only from an argument that
    // is no option.
    bool ValueOptional = false;
};

// Each option once. Where an argument is wrong for the command, the first
// one in this order is named.
constexpr auto Rules = std::to_array<OptionRule>({
    {"--unattended", ""},
    {"--check", ""},
    {"--mailbox", "NAME"},
    {"--domain", "DOMAIN"},
    {"--open-relay", ""},
    {"--update-password", ""},
    {"--timeout", "SECONDS", "-t"},
    {"--dns-server", "ADDRESS"},
    {"--no-dns", ""},
    {"--round-trip", ""},
    {"--dry-run", ""},
    {"--json", ""},
    {"--password-file", "FILE"},
    {"--warning", "LIMITS", "-w"},
    {"--critical", "LIMITS", "-c"},
    {"--cert-days", "DAYS[,DAYS]"},
    {"--only", "PARTS"},
    {"--prometheus", ""},
    {"--output", "FILE"},
    {"--verbose", "", "-v", true},
    {"--install-dir", "DIR"},
    {"--undo", "RUN", "", false, true},
    {"--help", "", "-h"},
    {"--version", "", "-V"},
});

enum class Command { Dialog, Run, Undo, Check, Help, Version };

// A command's form as the usage shows it, by its options' names: what it
// takes, a part in brackets optional, the rest needed, and "A | B" for two
// that exclude each other. The arguments are read by these forms too.
struct CommandForm {
    Command Is;
    std::string_view Syntax;
    std::string_view Does;
};

constexpr auto Forms = std::to_array<CommandForm>({
    {Command::Dialog, "[--install-dir] [--dns-server]", "open the initialise wizard"},
    {Command::Run,
     "--unattended --mailbox --domain [--open-relay] [--update-password] [--timeout] [--dns-server | --no-dns] "
     "[--round-trip | --dry-run] "
     "[--json] [--install-dir]",
     "run Setup without a display; the password is read from standard input"},
    {Command::Undo, "--undo [--json] [--install-dir]",
     "take back the last run's changes; with RUN, only where that run is the last"},
    {Command::Check,
     "--check [--mailbox --domain [--password-file]] [--round-trip] [--dns-server | --no-dns] [--timeout] [--warning] "
     "[--critical] [--cert-days] [--only] [--verbose] [--json | --prometheus] [--output] [--install-dir]",
     "check the running server, for monitoring"},
    {Command::Help, "-h | --help", "print this help"},
    {Command::Version, "-V | --version", "print the version"},
});

constexpr std::string_view LongPrefix = "--";
constexpr char ValueSign = '=';
constexpr std::string_view Or = "|";

const OptionRule* RuleNamed(std::string_view name)
{
    for (const OptionRule& rule : Rules) {
        if (rule.Name == name || (!rule.Short.empty() && rule.Short == name)) {
            return &rule;
        }
    }
    return nullptr;
}

// A word of a form: an option's name, or Or between two, and the brackets
// that open before it and close after it.
struct FormWord {
    std::string_view Name;
    int Opens = 0;
    int Closes = 0;
    // Outside every bracket: needed.
    bool Needed = false;
};

// The words of `text`, which are apart by one space each.
std::vector<std::string_view> SplitAtSpaces(std::string_view text)
{
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

std::vector<FormWord> WordsOf(Command command)
{
    const auto form =
        std::find_if(Forms.begin(), Forms.end(), [command](const CommandForm& each) { return each.Is == command; });
    std::vector<FormWord> words;
    int depth = 0;
    for (std::string_view name : SplitAtSpaces(form->Syntax)) {
        FormWord word;
        for (; name.starts_with('['); name.remove_prefix(1)) {
            ++word.Opens;
        }
        for (; name.ends_with(']'); name.remove_suffix(1)) {
            ++word.Closes;
        }
        word.Name = name;
        word.Needed = depth + word.Opens == 0;
        depth += word.Opens - word.Closes;
        words.push_back(word);
    }
    return words;
}

// Whether the command takes the option of this rule's name.
bool Takes(Command command, std::string_view name)
{
    const std::vector<FormWord> words = WordsOf(command);
    return std::any_of(words.begin(), words.end(), [name](const FormWord& word) {
        const OptionRule* rule = RuleNamed(word.Name);
        return rule != nullptr && rule->Name == name;
    });
}

// An argument that can only be meant as an option, never as a value: a
// long name, or a letter of ours ("-x" may well be a value).
bool LooksLikeAnOption(std::string_view argument)
{
    return argument.starts_with(LongPrefix) ||
           std::any_of(Rules.begin(), Rules.end(),
                       [argument](const OptionRule& rule) { return !rule.Short.empty() && rule.Short == argument; });
}

// Each option given, by its rule's name, with its value ("" for a switch).
using GivenOptions = std::map<std::string_view, std::string>;

std::optional<int> TimeoutSeconds(std::string_view text)
{
    const std::optional<int> seconds = ParseDecimal<int>(text);
    if (!seconds || *seconds < 1 || *seconds > ServiceProbe::LongestTimeoutSeconds) {
        return std::nullopt;
    }
    return seconds;
}

// Reads each argument into `given`; the error when one cannot be.
std::string Gather(std::span<const std::string_view> arguments, GivenOptions& given)
{
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        // A lone empty word is what a definition's unset '$ARG1$' leaves:
        // nothing is given, as the stock plugins take it. An option's empty
        // value is still refused below, so that a threshold never silently
        // goes.
        if (argument.empty()) {
            continue;
        }
        const std::size_t sign = argument.starts_with(LongPrefix) ? argument.find(ValueSign) : std::string_view::npos;
        const std::string name(argument.substr(0, sign));
        const OptionRule* rule = RuleNamed(name);
        if (rule == nullptr) {
            return "unknown argument '" + std::string(argument) + "'";
        }
        if (rule->Repeatable && sign == std::string_view::npos) {
            // Counted by its length: -v -v is "vv".
            given[rule->Name] += 'v';
            continue;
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
            // An empty value left out would be a value of its own: --undo
            // "$RUN" with RUN unset is no --undo of the newest run.
            if (value.empty()) {
                return name + " may not be empty";
            }
        } else if (!rule->ValueOptional) {
            return name + " needs a value";
        }
        if (!rule->ValueName.empty() && value.empty() && (sign != std::string_view::npos || !rule->ValueOptional)) {
            return name + " may not be empty";
        }
        if (!given.emplace(rule->Name, std::move(value)).second) {
            return name + " is given twice";
        }
    }
    return {};
}

// The first option given that none of `commands` takes; "" when there is
// none.
std::string_view Foreign(const GivenOptions& given, std::initializer_list<Command> commands)
{
    for (const OptionRule& rule : Rules) {
        const bool taken = std::any_of(commands.begin(), commands.end(),
                                       [&rule](Command command) { return Takes(command, rule.Name); });
        if (given.contains(rule.Name) && !taken) {
            return rule.Name;
        }
    }
    return {};
}

// Whether `name` and the option the command's form has beside it as
// "A | B" are given both; "" when they are not.
std::string Excluded(const GivenOptions& given, Command command, std::string_view name)
{
    const std::vector<FormWord> words = WordsOf(command);
    for (std::size_t at = 1; at + 1 < words.size(); ++at) {
        const std::string_view one = words[at - 1].Name;
        const std::string_view other = words[at + 1].Name;
        if (words[at].Name == Or && (one == name || other == name) && given.contains(one) && given.contains(other)) {
            return std::string(one) + " and " + std::string(other) + " exclude each other";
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
std::string ReadShared(const GivenOptions& given, Command command, int& timeoutSeconds,
                       std::optional<DnsServerAddress>& dnsServer, bool& noDns)
{
    if (const auto timeout = given.find("--timeout"); timeout != given.end()) {
        const std::optional<int> seconds = TimeoutSeconds(timeout->second);
        if (!seconds) {
            return "--timeout '" + timeout->second + "': the time-out is a whole number of seconds from 1 to " +
                   std::to_string(ServiceProbe::LongestTimeoutSeconds);
        }
        timeoutSeconds = *seconds;
    }
    if (std::string error = ReadDnsServer(given, dnsServer); !error.empty()) {
        return error;
    }
    noDns = given.contains("--no-dns");
    return Excluded(given, command, "--no-dns");
}

std::optional<std::string> Value(const GivenOptions& given, std::string_view name)
{
    const auto found = given.find(name);
    return found == given.end() ? std::nullopt : std::optional(found->second);
}

// Whether the arguments ask for a check, told before any is read: where
// one is --check (given a value or not), they are answered as a check,
// refused too, in the form that --json or --prometheus asks for (the
// plugin's line when both or neither do).
std::optional<CheckFormat> CheckAskedFor(std::span<const std::string_view> arguments)
{
    const auto named = [arguments](std::string_view name) {
        return std::any_of(arguments.begin(), arguments.end(), [name](std::string_view argument) {
            return argument.starts_with(LongPrefix) && argument.substr(0, argument.find(ValueSign)) == name;
        });
    };
    if (!named("--check")) {
        return std::nullopt;
    }
    const bool json = named("--json");
    const bool prometheus = named("--prometheus");
    return json && !prometheus   ? CheckFormat::Json
           : prometheus && !json ? CheckFormat::Prometheus
                                 : CheckFormat::Plugin;
}

// The file the only --output among the arguments names, found as
// CheckAskedFor finds --check: before the arguments are read, so that a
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

// "A, B and C"
std::string Listed(const std::vector<std::string_view>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text.append(i + 1 == names.size() ? " and " : ", ");
        }
        text.append(names[i]);
    }
    return text;
}

// "services, sign-ins, ... and delivery"
std::string AllPartNames()
{
    std::vector<std::string_view> names;
    for (const CheckPartName& part : CheckPartNames) {
        names.push_back(part.Name);
    }
    return Listed(names);
}

// The check's options, or why there are none.
std::variant<CheckOptions, std::string> CheckArguments(const GivenOptions& given, CheckFormat format)
{
    // Whatever else stands beside --check, --help, --version and --undo
    // among it, is no check: a monitoring system that ran it would read its
    // exit code as a state.
    if (const std::string_view foreign = Foreign(given, {Command::Check}); !foreign.empty()) {
        return std::string(foreign) + " does not go with --check";
    }
    CheckOptions options;
    options.Format = format;
    options.Mailbox = Value(given, "--mailbox").value_or("");
    options.Domain = Value(given, "--domain").value_or("");
    options.PasswordFile = Value(given, "--password-file");
    options.RoundTrip = given.contains("--round-trip");
    options.Verbosity = static_cast<int>(Value(given, "--verbose").value_or("").size());
    options.Output = Value(given, "--output");
    options.InstallDir = Value(given, "--install-dir");
    if (std::string error = ReadShared(given, Command::Check, options.TimeoutSeconds, options.DnsServer, options.NoDns);
        !error.empty()) {
        return error;
    }
    CheckThresholds& thresholds = options.Thresholds;
    for (const auto& [name, services, each, delivery] :
         {std::tuple{"--warning", &thresholds.Warning, &thresholds.ServiceWarning, &thresholds.DeliveryWarning},
          std::tuple{"--critical", &thresholds.Critical, &thresholds.ServiceCritical, &thresholds.DeliveryCritical}}) {
        if (const std::optional<std::string> text = Value(given, name)) {
            std::string why;
            const std::optional<CheckLimits> limits = ParseCheckLimits(*text, why);
            if (!limits) {
                return std::string(name) + " '" + *text + "': " + why;
            }
            *services = limits->Services;
            *each = limits->PerService;
            *delivery = limits->Delivery;
        }
    }
    if (const std::optional<std::string> text = Value(given, "--cert-days")) {
        if (!ParseCertificateLimits(*text, options.Thresholds.CertificateDays,
                                    options.Thresholds.CertificateCriticalDays)) {
            return "--cert-days '" + *text + "': whole days from 0 to " +
                   std::to_string(CheckOptions::MaxCertificateDays) +
                   " for a warning, or a warning's and a critical's apart by a comma (30,14)";
        }
    }
    if (const std::optional<std::string> text = Value(given, "--only")) {
        options.Only = CheckParts::Parse(*text);
        if (!options.Only) {
            return "--only '" + *text + "': one or more of " + AllPartNames() + ", apart by commas, each once";
        }
    }
    if (std::string excluded = Excluded(given, Command::Check, "--prometheus"); !excluded.empty()) {
        return excluded;
    }
    if (std::string conflict = CheckOptionsConflict(options); !conflict.empty()) {
        return conflict;
    }
    return options;
}

ParsedArguments RunArguments(const GivenOptions& given)
{
    if (const std::string_view foreign = Foreign(given, {Command::Run}); !foreign.empty()) {
        return WrongArguments{std::string(foreign) + " is an option of --check"};
    }
    const std::vector<FormWord> words = WordsOf(Command::Run);
    for (const FormWord& word : std::span(words).subspan(1)) {
        if (word.Needed && !given.contains(word.Name)) {
            return WrongArguments{std::string(words.front().Name) + " needs " + std::string(word.Name) + " " +
                                  std::string(RuleNamed(word.Name)->ValueName)};
        }
    }
    RunOptions options;
    options.Mailbox = given.at("--mailbox");
    options.Domain = given.at("--domain");
    options.OpenRelay = given.contains("--open-relay");
    options.UpdatePassword = given.contains("--update-password");
    options.RoundTrip = given.contains("--round-trip");
    options.DryRun = given.contains("--dry-run");
    if (std::string excluded = Excluded(given, Command::Run, "--round-trip"); !excluded.empty()) {
        return WrongArguments{std::move(excluded)};
    }
    options.Json = given.contains("--json");
    options.InstallDir = Value(given, "--install-dir");
    if (std::string error = ReadShared(given, Command::Run, options.TimeoutSeconds, options.DnsServer, options.NoDns);
        !error.empty()) {
        return WrongArguments{std::move(error)};
    }
    return options;
}

// Neither a run nor a check: the dialog.
ParsedArguments DialogArguments(const GivenOptions& given)
{
    if (const std::string_view checkOnly = Foreign(given, {Command::Dialog, Command::Run}); !checkOnly.empty()) {
        return WrongArguments{std::string(checkOnly) + " needs --check"};
    }
    if (!Foreign(given, {Command::Dialog}).empty()) {
        const std::vector<FormWord> run = WordsOf(Command::Run);
        std::vector<std::string_view> runOnly;
        // Only those given: a stray --json is told it alone needs it.
        for (const FormWord& word : std::span(run).subspan(1)) {
            if (word.Name != Or && !Takes(Command::Dialog, word.Name) && given.contains(word.Name)) {
                runOnly.push_back(word.Name);
            }
        }
        const std::string_view verb = runOnly.size() == 1 ? " needs " : " need ";
        return WrongArguments{AndListed(runOnly) + std::string(verb) + std::string(run.front().Name)};
    }
    DialogOptions options;
    options.InstallDir = Value(given, "--install-dir");
    if (std::string error = ReadDnsServer(given, options.DnsServer); !error.empty()) {
        return WrongArguments{std::move(error)};
    }
    return options;
}

// The usage's lines fit a terminal of 80 columns, the last one left free,
// which some terminals wrap at; what a command does starts in one column.
constexpr std::size_t MostColumns = 79;
constexpr std::size_t DoesColumn = 37;
constexpr std::size_t LeastGap = 2;
constexpr std::string_view UsageLead = "Usage: ";

// A command's form as the usage shows it, each option with the name of its
// value, in the parts a line may be broken between.
std::vector<std::string> PartsOf(Command command)
{
    std::vector<std::string> parts{std::string(ProgramName)};
    const std::vector<FormWord> words = WordsOf(command);
    std::string part;
    int depth = 0;
    for (std::size_t at = 0; at < words.size(); ++at) {
        const FormWord& word = words[at];
        if (!part.empty()) {
            part += ' ';
        }
        part.append(static_cast<std::size_t>(word.Opens), '[').append(word.Name);
        if (const OptionRule* rule = RuleNamed(word.Name); rule != nullptr && !rule->ValueName.empty()) {
            part.append(rule->ValueOptional ? " [" : " ")
                .append(rule->ValueName)
                .append(rule->ValueOptional ? "]" : "");
        }
        part.append(static_cast<std::size_t>(word.Closes), ']');
        depth += word.Opens - word.Closes;
        const bool joined = word.Name == Or || (at + 1 < words.size() && words[at + 1].Name == Or);
        if (depth == 0 && !joined) {
            parts.push_back(std::move(part));
            part.clear();
        }
    }
    return parts;
}

// `parts` in lines of at most MostColumns, a space between two: the first
// line after `lead`, the others after `indent`.
std::vector<std::string> Wrapped(const std::vector<std::string>& parts, std::string lead, const std::string& indent)
{
    std::vector<std::string> lines{std::move(lead)};
    bool fresh = true;
    for (const std::string& part : parts) {
        if (!fresh && lines.back().size() + 1 + part.size() > MostColumns) {
            lines.push_back(indent);
            fresh = true;
        }
        if (!fresh) {
            lines.back() += ' ';
        }
        lines.back() += part;
        fresh = false;
    }
    return lines;
}

// Each command's form, and what it does beside it where the form leaves
// room, else below it.
std::string FormsText()
{
    const std::string column(DoesColumn, ' ');
    const std::string indent(UsageLead.size() + ProgramName.size() + 1, ' ');
    std::string text;
    for (const CommandForm& form : Forms) {
        const std::string lead = text.empty() ? std::string(UsageLead) : std::string(UsageLead.size(), ' ');
        std::vector<std::string> lines = Wrapped(PartsOf(form.Is), lead, indent);
        std::string doesLead = column;
        if (lines.size() == 1 && lines.front().size() + LeastGap <= DoesColumn) {
            doesLead = lines.front() + std::string(DoesColumn - lines.front().size(), ' ');
            lines.clear();
        }
        for (const std::string& line : lines) {
            text.append(line).append("\n");
        }
        const std::vector<std::string_view> does = SplitAtSpaces(form.Does);
        for (const std::string& line : Wrapped({does.begin(), does.end()}, doesLead, column)) {
            text.append(line).append("\n");
        }
    }
    return text;
}

// What the check's options mean, beyond its form.
std::string CheckExplained()
{
    const std::string longest = std::to_string(ServiceProbe::LongestTimeoutSeconds);
    const std::string checkDefault = std::to_string(CheckOptions::DefaultTimeoutSeconds);
    const std::string checkWithin = std::to_string(
        std::chrono::floor<std::chrono::seconds>(WholeCheckTime(CheckOptions::DefaultTimeoutSeconds)).count());
    return "--check changes nothing but what --round-trip sends and deletes: it probes the\n"
           "services, signs in with the mailbox given (the password from --password-file\n"
           "or one line of standard input), tests the relay where system.cfg requires\n"
           "authentication (CRITICAL where it relays), reads the admin service's\n"
           "certificate and asks DNS, and prints what it found\n"
           "as a monitoring plugin does: exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN\n"
           "(also for an argument it cannot run, or an interrupt, in the form asked for).\n"
           "For --check, --timeout (-t) bounds the whole check (1 to " +
           longest +
           " seconds), which\n"
           "ends a second before it (" +
           checkDefault + " by default: within " + checkWithin +
           " seconds).\n"
           "--warning (-w) and --critical (-c) take the services' seconds (0.5), a\n"
           "service's own (smtp=0.5, pop3, admin, http), delivery=SECONDS for\n"
           "--round-trip, apart by commas: 1,admin=2,delivery=30. Each may be a range\n"
           "as monitoring plugins take them, where it bounds a time from above: 2, 0:2\n"
           "and ~:2 alert above 2 s, @2: at 2 s and above; a start above 0 (2:, 1:2)\n"
           "or an inverted range with an end (@0:2) would alert on fast answers and\n"
           "is refused.\n"
           "--only limits the check to parts, each then a service of its own in\n"
           "monitoring: services, sign-ins (needs --mailbox), certificate, dns (needs\n"
           "--domain), relay, delivery (needs --round-trip), apart by commas.\n"
           "--verbose (-v, again for more) adds detail to the lines after the first.\n"
           "--output writes that to FILE instead, whole (beside it first, then renamed\n"
           "over it), with mode 0644; a link there, or no such folder, is UNKNOWN.\n"
           "Asked for its help (-h) or version (-V), the check answers, as monitoring\n"
           "plugins do, with exit code 3.\n";
}

// What the options mean, beyond the forms.
std::string Explained()
{
    const std::string longest = std::to_string(ServiceProbe::LongestTimeoutSeconds);
    const std::string runDefault = std::to_string(RunOptions{}.TimeoutSeconds);
    const std::string dnsWithin = std::to_string(DnsCheck::LongestWait.count());
    return "A mailbox that exists keeps its password, unless --update-password sets it to\n"
           "the one given (where the one stored is another: a second run writes nothing).\n"
           "Without --open-relay, SMTP clients must authenticate (the relay is closed);\n"
           "with it, SMTP authentication is turned off (the relay is open). Either way\n"
           "the bounce address of system.cfg is set to postmaster@ the primary domain;\n"
           "where it held another, the notes, the dry run and --json say which.\n"
           "--timeout bounds each network stage of a run as a whole: the four probes\n"
           "at once, then the new mailbox's sign-ins at once (1 to " +
           longest + " seconds; " + runDefault +
           " by\n"
           "default).\n"
           "Beside the probes, a run asks DNS about the domain (MX, SPF, DMARC and this\n"
           "machine's reverse names, within " +
           dnsWithin +
           " seconds at most) and lists the records to\n"
           "publish; --dns-server asks that server (192.0.2.53, 192.0.2.53:5353,\n"
           "[2001:db8::53]:5353) instead of the system's, --no-dns asks none.\n"
           "Where a run closes the relay, it asks SMTP, as a client that did not sign in\n"
           "(from this machine's own address where SMTP listens on one), to take mail\n"
           "for a domain that is not the server's, and never sends any: a server that\n"
           "still relays has not taken system.cfg's setting yet, and the run fails.\n"
           "--round-trip also sends one message to the new mailbox and finds and deletes\n"
           "it over POP3, within what is left of --timeout; it fails where it did not.\n"
           "--dry-run changes nothing, probes no service and asks no DNS server: it prints\n"
           "the diff of each file the run would change, then what the run would do, and\n"
           "the installation it works on and how its folder was found.\n"
           "--json prints, instead of the report, one JSON object: the domain's and the\n"
           "mailbox's outcomes, the POP3 user, the SMTP authentication setting, each\n"
           "service with whether it answered and why not, the files changed (with their\n"
           "diffs in a dry run), the backup folder, the DNS findings, and the report\n"
           "itself.\n"
           "--install-dir names the server's installation folder; without it, the\n"
           "folder of this program where it holds the server's files, else ProgPath of\n"
           "the server's registry, else the default folder.\n"
           "Each run keeps the files it changes, as they were, in bootwell-backup/ of the\n"
           "installation (the last ten runs). --undo restores the newest of them when\n"
           "every file is still what that run wrote, and else restores nothing. --undo RUN\n"
           "(the folder's name, 20261214-093015, or its path, as the report and --json's\n"
           "backup give it) takes back that run only while it is the newest; taken back\n"
           "before, it says so and exits with 0. --undo --json prints what it restored.\n" +
           CheckExplained() +
           "Interrupted (Ctrl-C, SIGTERM, SIGHUP), a run finishes the save in progress,\n"
           "starts no other and waits for no service; it says on standard error what it\n"
           "saved, which --undo takes back, and exits with 130 (143 for SIGTERM, 129 for\n"
           "SIGHUP).\n"
           "Exit codes: 0 everything set up (or would be) and every service answered, or\n"
           "the run taken back; 1 the run reported a failure, or nothing was taken back;\n"
           "2 wrong arguments or form; 4 --undo took the run back, but standard output\n"
           "could not say so (it is not to be taken back again); 5 --undo RUN found no\n"
           "such run kept or taken back.\n";
}

}  // namespace

bool ReadsPasswordFromInput(const ParsedArguments& parsed)
{
    if (const CheckOptions* check = std::get_if<CheckOptions>(&parsed)) {
        const bool signsIn = Includes(check->Only, CheckPart::SignIns) || Includes(check->Only, CheckPart::Delivery);
        return !check->Mailbox.empty() && !check->PasswordFile && signsIn;
    }
    return std::holds_alternative<RunOptions>(parsed);
}

std::string_view UsageText()
{
    static const std::string usage = FormsText() + "\n" + Explained();
    return usage;
}

std::string_view CheckUsageText()
{
    static const std::string usage = [] {
        // As check_bellwick, the check without its --check.
        std::vector<std::string> parts = PartsOf(Command::Check);
        parts.erase(parts.begin() + 1);
        parts.front() = PluginName;
        const std::string indent(UsageLead.size() + PluginName.size() + 1, ' ');
        std::string text;
        for (const std::string& line : Wrapped(parts, std::string(UsageLead), indent)) {
            text.append(line).append("\n");
        }
        return text + std::string(UsageLead.size(), ' ') + std::string(ProgramName) + " --check takes the same.\n\n" +
               CheckExplained();
    }();
    return usage;
}

ParsedArguments ParseArguments(std::span<const std::string_view> arguments)
{
    GivenOptions given;
    std::string error = Gather(arguments, given);
    if (const std::optional<CheckFormat> format = CheckAskedFor(arguments)) {
        if (error.empty() && given.contains("--help")) {
            return HelpOptions{true};
        }
        if (error.empty() && given.contains("--version")) {
            return VersionOptions{true};
        }
        std::variant<CheckOptions, std::string> check =
            error.empty() ? CheckArguments(given, *format) : std::move(error);
        if (CheckOptions* options = std::get_if<CheckOptions>(&check)) {
            return std::move(*options);
        }
        return RefusedCheck{std::get<std::string>(std::move(check)), *format, OutputOf(arguments)};
    }
    if (!error.empty()) {
        return WrongArguments{std::move(error)};
    }
    if (given.contains("--help")) {
        return HelpOptions{};
    }
    if (given.contains("--version")) {
        return VersionOptions{};
    }
    if (given.contains("--undo")) {
        if (const std::string_view foreign = Foreign(given, {Command::Undo}); !foreign.empty()) {
            return WrongArguments{std::string(foreign) + " does not go with --undo"};
        }
        const std::string run = given.at("--undo");
        return UndoOptions{Value(given, "--install-dir"), run.empty() ? std::nullopt : std::optional(run),
                           given.contains("--json")};
    }
    return given.contains("--unattended") ? RunArguments(given) : DialogArguments(given);
}

std::vector<std::string_view> ArgumentsAsStarted(std::string_view program, std::span<const std::string_view> arguments)
{
    std::vector<std::string_view> read;
    if (NameOf(std::string(program)) == PluginName) {
        read.push_back("--check");
    }
    read.insert(read.end(), arguments.begin(), arguments.end());
    return read;
}

}  // namespace bootwell
