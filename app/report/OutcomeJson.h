#pragma once

#include "app/setup/RunOutcome.h"

#include <string>
#include <string_view>

namespace bootwell {

struct CheckedForm;
struct SetupOutcome;

// A run's outcome for scripts, as one JSON object:
//   {"dryRun", "domain": {"name", "outcome"}, "mailbox": {"name", "outcome"}, "pop3User",
//    "smtpAuthentication": {"required", "written", "inFile"},
//    "services": [{"name", "host", "port", "answered", "reason", "detail", "heldBy": {"name", "pid"}}],
//    "signIn": [...], "dns": DnsJson (DnsReport.h) or null,
//    "notSaved": [{"file", "reason", "detail"}], "changed": [{"file", "diff"}], "backup", "report"}
// Outcomes are "added", "existed", "failed" or "limit-reached"; reason,
// detail and heldBy appear only for a service that did not answer, detail
// and heldBy only when known. "changed" names each file the run changed,
// with its diff in a dry run (which probes no service: "services" is
// empty, and "dns" null as after --no-dns); "backup" is the folder that keeps them as they were, or null.
// The report has plain line ends.
std::string OutcomeJson(const CheckedForm& form, const SetupOutcome& outcome);

// Where the folder holds none of the server's files, so that nothing was
// read, probed or changed: {"dryRun", "installDir", "installFound",
// "noServer": true, "report"}, the report the line that says so.
std::string NoServerJson(bool dryRun, std::string_view installDir, InstallFound found, std::string_view line);

}  // namespace bootwell
