#pragma once

#include "app/check/CheckOptions.h"
#include "probe/dns/DnsServerAddress.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The program's arguments:
//   bootwell [--dns-server ADDRESS]
//   bootwell --unattended --mailbox NAME --domain DOMAIN [--open-relay]
//            [--timeout SECONDS] [--dns-server ADDRESS | --no-dns] [--dry-run] [--json]
//   bootwell --undo
//   bootwell --check ... (CheckOptions.h)
//   bootwell -h | --help | --version
struct UnattendedOptions {
    static constexpr int DefaultTimeoutSeconds = 120;
    static constexpr int MaxTimeoutSeconds = 120;

    bool Help = false;
    bool Version = false;
    bool Unattended = false;
    bool OpenRelay = false;
    bool Json = false;
    bool DryRun = false;
    bool Undo = false;
    // The dialog, the only option it takes being --dns-server.
    bool Dialog = false;
    std::string Mailbox;
    std::string Domain;
    // What each network stage of a run may take as a whole: the probes,
    // then the sign-ins.
    int TimeoutSeconds = DefaultTimeoutSeconds;
    // The DNS server asked about the domain instead of the system's.
    std::optional<DnsServerAddress> DnsServer;
    bool NoDns = false;

    bool operator==(const UnattendedOptions&) const = default;
};

// How arguments that cannot be run are refused: as every command's, on
// standard error with exit code 2, or, where one of them is --check, as a
// check that cannot tell (UNKNOWN, exit code 3), in the form --json or
// --prometheus asked for (the plugin's line when both or neither did), so
// that the monitoring that runs it shows why instead of a state. Beside
// --check, --help, --version and --undo are refused so too.
enum class RefusalForm { Usage, CheckPlugin, CheckJson, CheckPrometheus };

struct ParsedArguments {
    // A run, the dialog, --undo, --help or --version.
    std::optional<UnattendedOptions> Options;
    std::optional<CheckOptions> Check;
    // Names the wrong argument when neither is there.
    std::string Error;
    RefusalForm Refusal = RefusalForm::Usage;
    // Where a refused check says so: the file of --output, where the
    // arguments name one, so that whoever reads it sees why the check did
    // not run instead of the last result, which would stand otherwise.
    std::optional<std::string> RefusalOutput;
};

// An option's value is the next argument or follows '=' in the same one
// (--mailbox=admin). The next argument is never taken for a value when it
// is an option itself (begins with "--", or is -h): "--mailbox --dry-run"
// lacks the mailbox instead of naming one "--dry-run". An empty value is
// refused, and so is an option given twice, or one that the command asked
// for does not take.
ParsedArguments ParseArguments(std::span<const std::string_view> arguments);

// Whether running them reads a password from standard input: a run (dry
// or not), and a check that signs in without a password file.
bool ReadsPasswordFromInput(const ParsedArguments& parsed);
// The name bootwell answers to among the monitoring plugins, where the
// package links it (/usr/lib/nagios/plugins/check_bellwick): started by it,
// bootwell is bootwell --check, and its arguments are those of the check;
// but --help (-h) or --version alone is answered as bootwell answers it.
inline constexpr std::string_view PluginName = "check_bellwick";
// The arguments as bootwell reads them, for the program started by the
// path `program` (argv[0]) with `arguments`.
std::vector<std::string_view> ArgumentsAsStarted(std::string_view program, std::span<const std::string_view> arguments);

std::string_view UsageText();

}  // namespace bootwell
