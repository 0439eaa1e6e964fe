#include "app/report/DnsReasons.h"

#include "app/texts/StringTable.h"

#include <array>

namespace bootwell {

namespace {

using enum ReasonAdds;
using Problem = SpfOutcome::Problem;
using Result = SpfOutcome::Result;
using Kind = PublishStep::Kind;

constexpr auto FailureRows = std::to_array<ReasonRow<NoAnswerReason>>({
    // A fallback: a failure without a reason reads as a time-out, as no
    // answer at all is.
    {NoAnswerReason::None, TextId::DnsTimedOut, "timeout"},
    {NoAnswerReason::TimedOut, TextId::DnsTimedOut, "timeout"},
    {NoAnswerReason::ServerFailure, TextId::DnsServerFailure, "servfail"},
    {NoAnswerReason::Refused, TextId::DnsRefused, "refused"},
    {NoAnswerReason::NotImplemented, TextId::DnsNotImplemented, "notimp"},
    {NoAnswerReason::Unreadable, TextId::DnsUnreadable, "unreadable", Detail},
    {NoAnswerReason::ConnectionRefused, TextId::DnsConnectionRefused, "connection-refused"},
    {NoAnswerReason::InvalidName, TextId::DnsInvalidName, "invalid-name"},
    {NoAnswerReason::OtherName, TextId::DnsOtherName, "other-name", Detail},
    {NoAnswerReason::Truncated, TextId::DnsTruncated, "truncated"},
    {NoAnswerReason::TcpRefused, TextId::DnsTcpRefused, "tcp-refused"},
    {NoAnswerReason::TcpTimedOut, TextId::DnsTcpTimedOut, "tcp-timeout"},
    {NoAnswerReason::ResolverFailed, TextId::DnsResolverFailed, "resolver-failed", Detail},
});
static_assert(OneRowPerValue(FailureRows));

constexpr auto DestinationRows = std::to_array<ReasonRow<Destination>>({
    {Destination::Loopback, TextId::DnsLoopback, "loopback"},
    {Destination::Private, TextId::DnsPrivate, "private"},
    {Destination::OwnPrivate, TextId::DnsOwnPrivate, "this-machine-private"},
    {Destination::ThisMachine, TextId::DnsThisMachine, "this-machine"},
    {Destination::OtherMachine, TextId::DnsOtherMachine, "other-machine"},
    {Destination::CannotTell, TextId::DnsCannotTellMachine, "cannot-tell"},
    {Destination::NoAddress, TextId::None, "no-address"},
    {Destination::NoAnswer, TextId::None, "no-answer"},
});
static_assert(OneRowPerValue(DestinationRows));

constexpr auto ProblemRows = std::to_array<ReasonRow<Problem>>({
    {Problem::None, TextId::None, "none"},
    {Problem::TooManyLookups, TextId::SpfTooManyLookups, "too-many-lookups", Detail},
    {Problem::TooManyVoidLookups, TextId::SpfTooManyVoidLookups, "too-many-void-lookups", Detail},
    {Problem::TooManyMxNames, TextId::SpfTooManyMxNames, "too-many-mx-names", Detail},
    {Problem::IncludeWithoutRecord, TextId::SpfIncludeWithoutRecord, "include-without-record", Detail},
    {Problem::RedirectWithoutRecord, TextId::SpfRedirectWithoutRecord, "redirect-without-record", Detail},
    {Problem::Loop, TextId::SpfLoop, "loop", Detail},
    {Problem::TwoRecords, TextId::SpfTwoRecordsAt, "two-records"},
    {Problem::BadRecord, TextId::SpfBadTerm, "bad-term", Detail},
    {Problem::DuplicateModifier, TextId::SpfDuplicateModifier, "duplicate-modifier", Detail},
    {Problem::NotEvaluated, TextId::None, "not-evaluated"},
    {Problem::PublicAddressUnknown, TextId::SpfAllowsEveryServerUnknown, "public-address-unknown", Detail},
    {Problem::NoAnswer, TextId::None, "no-answer"},
});
static_assert(OneRowPerValue(ProblemRows));

constexpr auto ResultRows = std::to_array<ReasonRow<Result>>({
    {Result::Pass, TextId::None, "pass"},
    {Result::Fail, TextId::None, "fail"},
    {Result::SoftFail, TextId::None, "softfail"},
    {Result::Neutral, TextId::None, "neutral"},
    {Result::None, TextId::None, "none"},
    {Result::PermError, TextId::None, "permerror"},
    {Result::TempError, TextId::None, "temperror"},
    {Result::CannotTell, TextId::None, "cannot-tell"},
});
static_assert(OneRowPerValue(ResultRows));

// A verdict that cannot be told for what this machine cannot see (its
// public address, a private address's name, an SPF term it does not
// evaluate) would be the same at every check: no reason to alert. One whose
// question went without an answer may be told by the next check.
constexpr auto VerdictRows = std::to_array<VerdictRow>({
    {Verdict::Ok, "ok", CheckState::Ok, CheckState::Ok},
    {Verdict::Missing, "missing", CheckState::Warning, CheckState::Warning},
    {Verdict::Wrong, "wrong", CheckState::Warning, CheckState::Warning},
    {Verdict::CannotTell, "cannot-tell", CheckState::Ok, CheckState::Unknown},
});
static_assert(OneRowPerValue(VerdictRows));

constexpr auto ActionRows = std::to_array<PublishRow>({
    {Kind::Add, "add", StepLine::Zone, TextId::None, TextId::PublishAddAtTarget},
    {Kind::Remove, "remove", StepLine::CommentedZone, TextId::PublishRemove, TextId::PublishRemoveAtTarget},
    {Kind::AskProvider, "ask-provider", StepLine::CommentedZone, TextId::PublishAskProvider},
    {Kind::NeedsPublicAddress, "needs-public-address", StepLine::RecordComment, TextId::PublishNeedsPublicAddress},
    {Kind::FixByHand, "fix-by-hand", StepLine::ProblemComment, TextId::PublishFixByHand},
    {Kind::SenderWouldFail, "sender-would-fail", StepLine::SenderComment, TextId::PublishSenderWouldFail},
    {Kind::NoMailHost, "no-mail-host", StepLine::NamesComment, TextId::PublishNoMailHost},
    {Kind::AskOwnerAdd, "ask-owner-add", StepLine::CommentedZone, TextId::None, TextId::PublishAskOwnerAdd},
    {Kind::AskOwnerRemove, "ask-owner-remove", StepLine::CommentedZone, TextId::None, TextId::PublishAskOwnerRemove},
});
static_assert(OneRowPerValue(ActionRows));

constexpr auto AdviceRows = std::to_array<AdviceRow>({
    {DnsAdvice::Kind::SharedPreference, TextId::AdviceSharedPreference, "shared-preference"},
    {DnsAdvice::Kind::ReverseNames, TextId::AdviceReverseNames, "reverse-names"},
    {DnsAdvice::Kind::PastTenthLookup, TextId::AdvicePastTenthLookup, "past-tenth-lookup"},
    {DnsAdvice::Kind::TagCase, TextId::AdviceTagCase, "tag-case"},
});
static_assert(OneRowPerValue(AdviceRows));

}  // namespace

RowsByValue<AdviceRow> AdviceKinds() { return AdviceRows; }

RowsByValue<ReasonRow<NoAnswerReason>> DnsFailureReasons() { return FailureRows; }

RowsByValue<ReasonRow<Destination>> DestinationReasons() { return DestinationRows; }

RowsByValue<ReasonRow<Problem>> SpfProblemReasons() { return ProblemRows; }

RowsByValue<ReasonRow<Result>> SpfResultNames() { return ResultRows; }

RowsByValue<VerdictRow> Verdicts() { return VerdictRows; }

RowsByValue<PublishRow> PublishActions() { return ActionRows; }

}  // namespace bootwell
