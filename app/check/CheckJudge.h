#pragma once

#include "text/SecondsText.h"

#include "app/check/CheckOutcome.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace bootwell {

class DisplayTexts;

// Gives each finding of a check its state and line, and the whole its
// state and summary, by the thresholds given:
//   a service that did not answer, a sign-in refused, not understood,
//   unanswered or not tried, a certificate that has ended or is not valid
//   yet, a service whose time the critical range alerts on: CRITICAL;
//   a service whose time the warning range alerts on, a certificate with
//   fewer days left than the threshold or none at all, a DNS record missing
//   or wrong: WARNING;
//   a DNS question without an answer: UNKNOWN, which the whole takes only
//   where nothing is WARNING or CRITICAL;
//   everything else: OK, a DNS finding among it that cannot be told for
//   what this machine cannot see (its public address) and no later check
//   would see either.
// The summary says what is wrong, the critical first, then what could not
// be told; or, when everything passed, what was found, in short.
void JudgeCheck(const DisplayTexts& texts, const CheckThresholds& thresholds, CheckOutcome& outcome);

// Whole days from `now` to `end`, rounded down: below 0 once it has passed.
std::int64_t DaysUntil(std::int64_t end, std::int64_t now);

}  // namespace bootwell
