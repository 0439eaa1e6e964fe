#include "app/report/Reasons.h"

#include "app/host/ProgramConventions.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"

#include <array>

namespace bootwell {

namespace {

using enum ReasonAdds;

// None and Malformed alike: a change that found nothing to write where it
// had to has met a file that is not what the server's files are.
constexpr auto FileRows = std::to_array<ReasonRow<FileError>>({
    {FileError::None, TextId::NotSavedMalformed, "malformed"},
    {FileError::Missing, TextId::NotSavedMissing, "missing"},
    {FileError::TooLarge, TextId::NotSavedTooLarge, "too-large", Detail},
    {FileError::NotRegular, TextId::NotSavedNotRegular, "not-regular"},
    {FileError::AccessDenied, TextId::NotSavedAccessDenied, "access-denied"},
    {FileError::ReadOnly, TextId::NotSavedReadOnly, "read-only", Detail},
    {FileError::ReadOnlyAttribute, TextId::NotSavedReadOnlyAttribute, "read-only", Detail},
    {FileError::Immutable, TextId::NotSavedImmutable, "immutable", Detail},
    {FileError::AppendOnly, TextId::NotSavedAppendOnly, "append-only", Detail},
    {FileError::DiskFull, TextId::NotSavedDiskFull, "disk-full"},
    {FileError::Locked, TextId::NotSavedLocked, "locked"},
    {FileError::OwnerNotKept, TextId::NotSavedOwnerNotKept, "owner-not-kept", Detail},
    {FileError::AccessNotKept, TextId::NotSavedAccessNotKept, "access-not-kept", SystemMessage},
    {FileError::Exists, TextId::NotSavedExists, "exists"},
    {FileError::NotEmpty, TextId::NotSavedNotEmpty, "not-empty"},
    {FileError::Malformed, TextId::NotSavedMalformed, "malformed"},
    {FileError::ChangedEveryRound, TextId::NotSavedChangedEveryRound, "changed-every-round"},
    {FileError::BackupFailed, TextId::NotSavedBackupFailed, "backup-failed", SystemMessage},
    {FileError::ManifestFailed, TextId::NotSavedManifestFailed, "manifest-failed", SystemMessage},
    {FileError::Untrusted, TextId::NotSavedRefused, "untrusted", Refused},
    {FileError::DanglingLink, TextId::NotSavedRefused, "dangling-link", Refused},
    {FileError::ForeignLink, TextId::NotSavedRefused, "foreign-link", Refused},
    {FileError::Other, TextId::NotSavedOther, "system-error", SystemMessage},
});
static_assert(OneRowPerValue(FileRows));

constexpr auto ProbeRows = std::to_array<ReasonRow<ProbeFailure>>({
    // A fallback: no line or name asks for a probe that did not fail, and
    // should one, it reads as the system's error.
    {ProbeFailure::None, TextId::WhySocketError, "socket-error", DetailHolder},
    {ProbeFailure::Refused, TextId::WhyRefused, "refused", Holder},
    {ProbeFailure::ConnectTimedOut, TextId::WhyConnectTimedOut, "connect-timeout", Holder},
    {ProbeFailure::GreetingTimedOut, TextId::WhyGreetingTimedOut, "greeting-timeout", Holder},
    {ProbeFailure::HandshakeTimedOut, TextId::WhyHandshakeTimedOut, "handshake-timeout", Holder},
    {ProbeFailure::GoodbyeTimedOut, TextId::WhyGoodbyeTimedOut, "goodbye-timeout", Holder},
    {ProbeFailure::ForeignGreeting, TextId::WhyForeignGreeting, "foreign-greeting", DetailHolder},
    {ProbeFailure::HandshakeFailed, TextId::WhyHandshakeFailed, "handshake-failed", DetailHolder},
    {ProbeFailure::Unresolved, TextId::WhyUnresolved, "unresolved"},
    {ProbeFailure::InvalidPort, TextId::WhyInvalidPort, "invalid-port"},
    {ProbeFailure::SocketError, TextId::WhySocketError, "socket-error", DetailHolder},
    {ProbeFailure::NoHttpAnswer, TextId::WhyNoHttpAnswer, "no-http-answer", Holder},
    {ProbeFailure::NotHttp, TextId::WhyNotHttp, "not-http", DetailHolder},
});
static_assert(OneRowPerValue(ProbeRows));

constexpr auto SignInRows = std::to_array<ReasonRow<SignInOutcome>>({
    {SignInOutcome::Accepted, TextId::SignInAccepted, "accepted"},
    {SignInOutcome::Refused, TextId::SignInRefused, "refused", Detail},
    {SignInOutcome::NotOffered, TextId::SignInNotOffered, "not-offered"},
    // Its line is the probe's reason for what went wrong (ProbeReasons).
    {SignInOutcome::NoAnswer, TextId::WhySocketError, "no-answer", DetailHolder},
    {SignInOutcome::NotUnderstood, TextId::SignInNotUnderstood, "not-understood"},
});
static_assert(OneRowPerValue(SignInRows));

constexpr auto InstallFoundRows = std::to_array<ReasonRow<InstallFound>>({
    {InstallFound::Named, TextId::InstallFoundNamed, "install-dir"},
    {InstallFound::Executable, TextId::InstallFoundExecutable, "own-folder"},
    {InstallFound::Registry, TextId::InstallFoundRegistry, "registry"},
    {InstallFound::Default, TextId::InstallFoundDefault, "default"},
});
static_assert(OneRowPerValue(InstallFoundRows));

// A run taken back, now or before, is what a script asked for; one that
// no such run was made or kept of, its own code, since trying again or
// taking back another run would not help it.
constexpr auto UndoRows = std::to_array<UndoResultRow>({
    {UndoResult::Restored, "restored", ExitSucceeded},
    {UndoResult::NothingKept, "nothing-kept", ExitRunFailed},
    {UndoResult::Unreadable, "unreadable", ExitRunFailed},
    {UndoResult::FilesChanged, "files-changed", ExitRunFailed},
    {UndoResult::BackupDamaged, "backup-damaged", ExitRunFailed},
    {UndoResult::NotReplaceable, "not-replaceable", ExitRunFailed},
    {UndoResult::Untrusted, "untrusted", ExitRunFailed},
    {UndoResult::RestoreFailed, "restore-failed", ExitRunFailed},
    {UndoResult::Held, "held", ExitRunFailed},
    {UndoResult::AlreadyUndone, "already-undone", ExitSucceeded},
    {UndoResult::NoSuchRun, "no-such-run", ExitNoSuchRun},
    {UndoResult::NotNewest, "not-newest", ExitRunFailed},
});
static_assert(OneRowPerValue(UndoRows));

constexpr auto DomainRows = std::to_array<OutcomeRow<DomainOutcome>>({
    {DomainOutcome::Existed, "existed", TextId::DomainExisted, TextId::None, TextId::PreviewDomainExisted},
    {DomainOutcome::Added, "added", TextId::DomainAddSuccess, TextId::None, TextId::PreviewDomainAdded},
    {DomainOutcome::AddFailed, "failed", TextId::DomainAddFailure, TextId::None, TextId::PreviewDomainFailed},
});
static_assert(OneRowPerValue(DomainRows));

constexpr auto MailboxRows = std::to_array<OutcomeRow<MailboxOutcome>>({
    {MailboxOutcome::Existed, "existed", TextId::MailboxExisted, TextId::None, TextId::PreviewMailboxExisted},
    {MailboxOutcome::Added, "added", TextId::MailboxAddSuccess, TextId::None, TextId::PreviewMailboxAdded},
    {MailboxOutcome::AddFailed, "failed", TextId::MailboxAddFailure, TextId::None, TextId::PreviewMailboxFailed},
    {MailboxOutcome::LimitReached, "limit-reached", TextId::MailboxAddFailure, TextId::LimitReached,
     TextId::PreviewMailboxLimitReached},
});
static_assert(OneRowPerValue(MailboxRows));

}  // namespace

RowsByValue<ReasonRow<FileError>> FileReasons() { return FileRows; }

RowsByValue<ReasonRow<ProbeFailure>> ProbeReasons() { return ProbeRows; }

RowsByValue<ReasonRow<SignInOutcome>> SignInReasons() { return SignInRows; }

RowsByValue<UndoResultRow> UndoResults() { return UndoRows; }

RowsByValue<ReasonRow<InstallFound>> InstallFoundReasons() { return InstallFoundRows; }

RowsByValue<OutcomeRow<DomainOutcome>> DomainOutcomes() { return DomainRows; }

RowsByValue<OutcomeRow<MailboxOutcome>> MailboxOutcomes() { return MailboxRows; }

std::string FormatReason(const DisplayTexts& texts, TextId text, ReasonAdds adds, std::vector<std::string_view> place,
                         const ReasonParts& parts)
{
    switch (adds) {
    case Nothing:
        break;
    case Detail:
        place.push_back(parts.Detail);
        break;
    case SystemMessage:
        place.push_back(parts.SystemMessage);
        break;
    case Holder:
        place.push_back(parts.Holder);
        break;
    case DetailHolder:
        place.push_back(parts.Detail);
        place.push_back(parts.Holder);
        break;
    case Refused:
        place.push_back(parts.Refusal);
        break;
    }
    return texts.Format(text, std::span<const std::string_view>(place));
}

}  // namespace bootwell
