#pragma once

#include "app/check/CheckOutcome.h"

#include <string>

namespace bootwell {

// The check for scripts, as one JSON object with the same checks, states
// and figures as the plugin's lines:
//   {"state", "exitCode", "summary",
//    "services": [{"name", "host", "port", "answered", "reason", "detail", "heldBy",
//                  "seconds", "state", "line"}],
//    "signIn": [{"service", "host", "port", "outcome", "answer", "answerWithheld",
//                "reason", "detail", "state", "line"}],
//    "certificate": {"host", "port", "expires", "daysLeft", "validFrom", "names", "state", "line"},
//    "dns": {<as a run's "dns">, "everyQuestionAnswered", "state", "lines": [{"state", "line"}]},
//    "thresholds": {"warningSeconds", "criticalSeconds", "certificateDays", ..., "warning", "critical"}}
// A sign-in not tried, since its service did not answer, has the outcome
// "not-tried"; "seconds" is null for a service that did not answer;
// "certificate" and "dns" are null where there is none; "expires" and
// "validFrom" are Unix times (null, as "daysLeft", where the handshake
// showed no certificate); "warning" and "critical" are the options as they
// judged ("1,smtp=@0.5:"), null where not given. An UNKNOWN that kept the checks from starting has the
// first three and no checks.
std::string CheckJson(const CheckOutcome& outcome);

}  // namespace bootwell
