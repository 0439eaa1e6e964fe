#pragma once

#include "app/check/CheckOutcome.h"
#include "net/Service.h"
#include "probe/dns/DnsServerAddress.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// The form a check answers in, also when it is refused: the plugin's line
// and its performance data, one JSON object, or Prometheus's text format.
enum class CheckFormat { Plugin, Json, Prometheus };

// bootwell --check [--mailbox NAME --domain DOMAIN [--password-file FILE]]
//                  [--dns-server ADDRESS | --no-dns] [--timeout SECONDS]
//                  [--round-trip] [--warning LIMITS] [--critical LIMITS] [--cert-days DAYS]
//                  [--only PARTS] [--verbose]... [--json | --prometheus] [--output FILE]
//                  [--install-dir DIR]
struct CheckOptions {
    // Plugins are given seconds, not minutes: monitoring runs them often.
    static constexpr int DefaultTimeoutSeconds = 10;
    static constexpr int MaxCertificateDays = 3650;

    CheckFormat Format = CheckFormat::Plugin;
    // Where what it found goes instead of standard output (OutputFile).
    std::optional<std::string> Output;
    // Signs in with this mailbox of the domain.
    std::string Mailbox;
    // Asks DNS about it, unless NoDns.
    std::string Domain;
    // Where the password is; nothing: one line of standard input.
    std::optional<std::string> PasswordFile;
    std::optional<DnsServerAddress> DnsServer;
    bool NoDns = false;
    // The installation's folder, where the command line names it.
    std::optional<std::string> InstallDir;
    // What the whole check may take, every part together (WholeCheckTime).
    int TimeoutSeconds = DefaultTimeoutSeconds;
    CheckThresholds Thresholds;
    // Sends a message to the mailbox and finds it: the one thing the check
    // changes, so only where asked.
    bool RoundTrip = false;
    // The parts the check is limited to; nothing: the whole check. A part
    // that lacks what it checks (sign-ins a mailbox, DNS a domain, delivery
    // --round-trip) is UNKNOWN, saying so; --round-trip needs the delivery
    // part among them.
    std::optional<CheckParts> Only;
    // How often -v was given: from 1 on, the plugin's lines end with what
    // the check judged by (PluginOutput).
    int Verbosity = 0;

    bool operator==(const CheckOptions&) const = default;
};

// How long the whole check may take for a time-out of so many seconds: a
// second less, so that the scheduler that gives up at the time-out (NRPE
// at 10 seconds, as a plugin's default is) reads the check's own line
// first; for a time-out of one second, half of it.
std::chrono::milliseconds WholeCheckTime(int timeoutSeconds);
// What the probes, the sign-ins and DNS may take of it: a quarter second
// (at most a quarter of it) is kept for what follows the last answer or
// time-out, naming the process that holds a silent port among it, which
// reads every process's descriptors, and writing the output.
std::chrono::milliseconds NetworkTime(int timeoutSeconds);

// A value of --warning and --critical: seconds above 0 and at most the
// longest time-out, in digits with at most six after a '.' ("0.5", "2").
std::optional<std::chrono::microseconds> ParseCheckSeconds(std::string_view text);
// One range of --warning and --critical, in the Monitoring Plugins' form
// as a response time has use for it: an upper bound ("2", "0:2", "~:2":
// slower than 2 s alerts), or one inverted with no end ("@2:": 2 s and
// slower alert, the limit belonging to the range). Every other range would
// alert on fast answers ("2:", "1:2", "@0:2"), on none or on all ("~:",
// "@0:"): nothing, and why, in `why`.
std::optional<TimeRange> ParseTimeRange(std::string_view text, std::string& why);
// The limits of --warning or --critical, each part once.
struct CheckLimits {
    // Every service's.
    std::optional<TimeRange> Services;
    // A service's own ("smtp=0.5"), by its place in ServerServices.
    std::array<std::optional<TimeRange>, ServerServices.size()> PerService{};
    // The round trip's ("delivery=30").
    std::optional<TimeRange> Delivery;
};
// --warning and --critical as a whole, parts apart by commas, each once:
// the services' range, a service's own ("smtp=0.5", by its name in
// ServerServices), "delivery=RANGE" for the round trip. Nothing, with why
// in `why`, where the text is anything else.
std::optional<CheckLimits> ParseCheckLimits(std::string_view text, std::string& why);
// The limits as --warning or --critical would give them ("1,smtp=@0.5:");
// "" for none.
std::string CheckLimitsText(const std::optional<TimeRange>& services,
                            const std::array<std::optional<TimeRange>, ServerServices.size()>& perService,
                            const std::optional<TimeRange>& delivery);
// One day count of --cert-days: whole days from 0 to MaxCertificateDays.
std::optional<int> ParseCertificateDays(std::string_view text);
// --cert-days as a whole: the warning's days, or the warning's and the
// critical's apart by a comma ("30,14", as check_smtp -D takes them). False,
// with neither set, where the text is anything else.
bool ParseCertificateLimits(std::string_view text, int& warning, int& critical);
// What the options given together cannot mean, in the words of the
// program's other option messages; "" when they can.
std::string CheckOptionsConflict(const CheckOptions& options);

}  // namespace bootwell
