#pragma once

#include "app/texts/ReasonTable.h"
#include "probe/dns/DnsFindings.h"

#include <span>

namespace bootwell {

// What the report and --json say of each DNS reason and verdict, a row
// each (ReasonTable.h). A row whose text is 0 has no line of its own: its
// finding's lines say it in their own words.

// Why a question got no answer: "the server failed (SERVFAIL)" and
// "servfail"; the resolver's own words where the reason alone says too
// little.
std::span<const ReasonRow<NoAnswerReason>> DnsFailureReasons();
// Where a name's addresses lead: "this machine" and "this-machine".
std::span<const ReasonRow<Destination>> DestinationReasons();
// Why SPF fails for every sender, given the domain whose record holds the
// term and then the term: "the record at example.com needs more than 10
// DNS look-ups (...)" and "too-many-lookups".
std::span<const ReasonRow<SpfOutcome::Problem>> SpfProblemReasons();
// The JSON names of SPF's results ("softfail"), of verdicts ("cannot-tell"),
// and of the steps to publish ("ask-provider"), each step with its comment
// line (0: the step is a zone line).
std::span<const ReasonRow<SpfOutcome::Result>> SpfResultNames();
std::span<const ReasonRow<Verdict>> VerdictNames();
std::span<const ReasonRow<PublishStep::Kind>> PublishActions();

}  // namespace bootwell
