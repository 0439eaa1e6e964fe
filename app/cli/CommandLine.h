#pragma once

#include "app/check/CheckOptions.h"
#include "probe/ServiceProbe.h"
#include "probe/dns/DnsServerAddress.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bootwell {

// The program's commands, each with what it takes and no more (the usage,
// UsageText, says each one's form).

// bootwell [--dns-server ADDRESS]: the dialog.
struct DialogOptions {
    // The DNS server asked about the domain instead of the system's.
    std::optional<DnsServerAddress> DnsServer;
    // The installation's folder, where the command line names it.
    std::optional<std::string> InstallDir;

    bool operator==(const DialogOptions&) const = default;
};

// bootwell --unattended: the Setup run without a display, or with --dry-run
// what it would do.
struct RunOptions {
    std::string Mailbox;
    std::string Domain;
    bool OpenRelay = false;
    // An existing mailbox's password is set to the one given, where its
    // stored digest is another's (--update-password).
    bool UpdatePassword = false;
    // What each network stage of a run may take as a whole: the probes,
    // then the sign-ins.
    int TimeoutSeconds = ServiceProbe::DefaultTimeoutSeconds;
    // The DNS server asked about the domain instead of the system's.
    std::optional<DnsServerAddress> DnsServer;
    bool NoDns = false;
    // Also sends a message to the new mailbox and finds it over POP3.
    bool RoundTrip = false;
    bool DryRun = false;
    bool Json = false;
    std::optional<std::string> InstallDir;

    bool operator==(const RunOptions&) const = default;
};

// bootwell --undo [RUN]: it takes back the newest run kept, with RUN only
// where that is the newest.
struct UndoOptions {
    std::optional<std::string> InstallDir;
    // The run's folder name, as the report and --json give it (a path to
    // it too); the undo tells whether it is one.
    std::optional<std::string> Run;
    bool Json = false;

    bool operator==(const UndoOptions&) const = default;
};

// bootwell -h | --help; as check_bellwick or beside --check, the check's
// own, answered with UNKNOWN's exit code as monitoring plugins answer it,
// so that a scheduler that runs it so never reads OK.
struct HelpOptions {
    bool ForCheck = false;

    bool operator==(const HelpOptions&) const = default;
};

// bootwell -V | --version; ForCheck as for HelpOptions.
struct VersionOptions {
    bool ForCheck = false;

    bool operator==(const VersionOptions&) const = default;
};

// Arguments that cannot be run, refused on standard error with exit code 2.
struct WrongArguments {
    // Names the wrong argument.
    std::string Error;

    bool operator==(const WrongArguments&) const = default;
};

// Arguments among which --check stands and that cannot be run: refused as
// a check that cannot tell (UNKNOWN, exit code 3), so that the monitoring
// that runs it shows why instead of a state. Beside --check, --help,
// --version and --undo are refused so too.
struct RefusedCheck {
    std::string Error;
    // The form --json or --prometheus asked for; the plugin's line when
    // both or neither did.
    CheckFormat Format = CheckFormat::Plugin;
    // The file of --output, where the arguments name one, so that whoever
    // reads it sees why the check did not run instead of the last result,
    // which would stand otherwise.
    std::optional<std::string> Output;

    bool operator==(const RefusedCheck&) const = default;
};

using ParsedArguments = std::variant<DialogOptions, RunOptions, UndoOptions, CheckOptions, HelpOptions, VersionOptions,
                                     WrongArguments, RefusedCheck>;

// An option's value is the next argument or follows '=' in the same one
// (--mailbox=admin); a short letter's (-t 5) is the next argument. The next
// argument is never taken for a value when it is an option itself (begins
// with "--", or is one of the letters -h, -V, -t, -w, -c, -v): "--mailbox --dry-run"
// lacks the mailbox instead of naming one "--dry-run". An empty value is
// refused, and so is an option given twice (but -v, counted), or one that
// the command asked for does not take. A lone empty argument is none.
ParsedArguments ParseArguments(std::span<const std::string_view> arguments);

// Whether running them reads a password from standard input: a run (dry
// or not), and a check that signs in without a password file (one limited
// to parts that sign in nowhere does not).
bool ReadsPasswordFromInput(const ParsedArguments& parsed);
// The name bootwell answers to among the monitoring plugins, where the
// package links it (/usr/lib/nagios/plugins/check_bellwick): started by it,
// bootwell is bootwell --check, and its arguments are those of the check,
// --help and --version among them (answered as a plugin answers them).
inline constexpr std::string_view PluginName = "check_bellwick";
// The arguments as bootwell reads them, for the program started by the
// path `program` (argv[0]) with `arguments`.
std::vector<std::string_view> ArgumentsAsStarted(std::string_view program, std::span<const std::string_view> arguments);

// The forms of the commands, made from the rules the arguments are read by,
// and what the options mean.
std::string_view UsageText();
// The check's own: its form as check_bellwick and as bootwell --check,
// the letters monitoring plugins know, and what its options mean.
std::string_view CheckUsageText();

}  // namespace bootwell
