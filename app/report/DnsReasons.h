#pragma once

#include "app/report/CheckState.h"
#include "app/texts/ReasonTable.h"
#include "probe/dns/DnsFindings.h"

#include <span>

namespace bootwell {

// What the report and --json say of each DNS reason and verdict, a row
// each (ReasonTable.h). A row whose text is TextId::None has no line of
// its own: its finding's lines say it in their own words.

// Why a question got no answer: "the server failed (SERVFAIL)" and
// "servfail"; the resolver's own words where the reason alone says too
// little.
RowsByValue<ReasonRow<NoAnswerReason>> DnsFailureReasons();
// Where a name's addresses lead: "this machine" and "this-machine".
RowsByValue<ReasonRow<Destination>> DestinationReasons();
// Why SPF fails for every sender, given the domain whose record holds the
// term and then the term: "the record at example.com needs more than 10
// DNS look-ups (...)" and "too-many-lookups".
RowsByValue<ReasonRow<SpfOutcome::Problem>> SpfProblemReasons();
// The JSON names of SPF's results ("softfail").
RowsByValue<ReasonRow<SpfOutcome::Result>> SpfResultNames();

// The line a step to publish is given: its zone line alone, or behind a
// comment, or a comment alone in its place, which names the record (its
// name and type) or the domain and why no record is suggested for it, or
// the sender that would fail (its address and name), the term that would
// let it pass and why that term is not added, or the domain and the names
// that stand in the way.
enum class StepLine { Zone, CommentedZone, RecordComment, ProblemComment, SenderComment, NamesComment };

// A step to publish: its JSON name ("ask-provider"), its line and that
// line's comment, and the comment where the step is taken at the end of an
// alias's chain (none: the step is never taken there).
struct PublishRow {
    PublishStep::Kind Is;
    std::string_view JsonName;
    StepLine Line;
    TextId Comment;
    TextId AtTarget = TextId::None;
};
RowsByValue<PublishRow> PublishActions();

// An advice: its line's text and its JSON name ("shared-preference").
struct AdviceRow {
    DnsAdvice::Kind Is;
    TextId Text;
    std::string_view JsonName;
};
RowsByValue<AdviceRow> AdviceKinds();

// A verdict: its JSON name ("cannot-tell"), and the state bootwell --check
// gives its finding's lines where every question was answered, and where
// one went without an answer (which another check may yet get).
struct VerdictRow {
    Verdict Is;
    std::string_view JsonName;
    CheckState Answered;
    CheckState Unanswered;
};
RowsByValue<VerdictRow> Verdicts();

}  // namespace bootwell
