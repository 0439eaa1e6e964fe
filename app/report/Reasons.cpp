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
    {FileError::AccessDenied, TextId::NotSavedAccessDenied, "access-denied"},
    {FileError::ReadOnly, TextId::NotSavedReadOnly, "read-only", Detail},
    {FileError::ReadOnlyAttribute, TextId::NotSavedReadOnlyAttribute, "read-only", Detail},
    {FileError::Immutable, TextId::NotSavedImmutable, "immutable", Detail},
    {FileError::AppendOnly, TextId::NotSavedAppendOnly, "append-only", Detail},
    {FileError::DiskFull, TextId::NotSavedDiskFull, "disk-full"},
    {FileError::Locked, TextId::NotSavedLocked, "locked"},
    {FileError::NotRegular, TextId::NotSavedNotRegular, "not-regular"},
    {FileError::ChangedEveryRound, TextId::NotSavedChangedEveryRound, "changed-every-round"},
    {FileError::OwnerNotKept, TextId::NotSavedOwnerNotKept, "owner-not-kept", Detail},
    {FileError::AccessNotKept, TextId::NotSavedAccessNotKept, "access-not-kept", SystemMessage},
    {FileError::Missing, TextId::NotSavedMissing, "missing"},
    {FileError::TooLarge, TextId::NotSavedTooLarge, "too-large", Detail},
    {FileError::BackupFailed, TextId::NotSavedBackupFailed, "backup-failed", SystemMessage},
    {FileError::ManifestFailed, TextId::NotSavedManifestFailed, "manifest-failed", SystemMessage},
    {FileError::Untrusted, TextId::NotSavedRefused, "untrusted", Refused},
    {FileError::DanglingLink, TextId::NotSavedRefused, "dangling-link", Refused},
    {FileError::ForeignLink, TextId::NotSavedRefused, "foreign-link", Refused},
    {FileError::None, TextId::NotSavedMalformed, "malformed"},
    {FileError::Malformed, TextId::NotSavedMalformed, "malformed"},
    {FileError::Other, TextId::NotSavedOther, "system-error", SystemMessage},
});

constexpr auto ProbeRows = std::to_array<ReasonRow<ProbeFailure>>({
    {ProbeFailure::Refused, TextId::WhyRefused, "refused", Holder},
    {ProbeFailure::ConnectTimedOut, TextId::WhyConnectTimedOut, "connect-timeout", Holder},
    {ProbeFailure::GreetingTimedOut, TextId::WhyGreetingTimedOut, "greeting-timeout", Holder},
    {ProbeFailure::HandshakeTimedOut, TextId::WhyHandshakeTimedOut, "handshake-timeout", Holder},
    {ProbeFailure::GoodbyeTimedOut, TextId::WhyGoodbyeTimedOut, "goodbye-timeout", Holder},
    {ProbeFailure::ForeignGreeting, TextId::WhyForeignGreeting, "foreign-greeting", DetailHolder},
    {ProbeFailure::HandshakeFailed, TextId::WhyHandshakeFailed, "handshake-failed", DetailHolder},
    {ProbeFailure::Unresolved, TextId::WhyUnresolved, "unresolved"},
    {ProbeFailure::InvalidPort, TextId::WhyInvalidPort, "invalid-port"},
    {ProbeFailure::NoHttpAnswer, TextId::WhyNoHttpAnswer, "no-http-answer", Holder},
    {ProbeFailure::NotHttp, TextId::WhyNotHttp, "not-http", DetailHolder},
    {ProbeFailure::SocketError, TextId::WhySocketError, "socket-error", DetailHolder},
});

constexpr auto SignInRows = std::to_array<ReasonRow<SignInOutcome>>({
    {SignInOutcome::Accepted, TextId::SignInAccepted, "accepted"},
    {SignInOutcome::Refused, TextId::SignInRefused, "refused", Detail},
    {SignInOutcome::NotOffered, TextId::SignInNotOffered, "not-offered"},
    {SignInOutcome::NotUnderstood, TextId::SignInNotUnderstood, "not-understood"},
    // Its line is the probe's reason for what went wrong (ProbeReasons).
    {SignInOutcome::NoAnswer, TextId::WhySocketError, "no-answer", DetailHolder},
});

constexpr auto InstallFoundRows = std::to_array<ReasonRow<InstallFound>>({
    {InstallFound::Named, TextId::InstallFoundNamed, "install-dir"},
    {InstallFound::Executable, TextId::InstallFoundExecutable, "own-folder"},
    {InstallFound::Registry, TextId::InstallFoundRegistry, "registry"},
    {InstallFound::Default, TextId::InstallFoundDefault, "default"},
});

// A run taken back, now or before, is what a script asked for; one that
// no such run was made or kept of, its own code, since trying again or
// taking back another run would not help it.
constexpr auto UndoRows = std::to_array<UndoResultRow>({
    {UndoResult::Restored, "restored", ExitSucceeded},
    {UndoResult::AlreadyUndone, "already-undone", ExitSucceeded},
    {UndoResult::NoSuchRun, "no-such-run", ExitNoSuchRun},
    {UndoResult::NotNewest, "not-newest", ExitRunFailed},
    {UndoResult::NothingKept, "nothing-kept", ExitRunFailed},
    {UndoResult::Unreadable, "unreadable", ExitRunFailed},
    {UndoResult::FilesChanged, "files-changed", ExitRunFailed},
    {UndoResult::BackupDamaged, "backup-damaged", ExitRunFailed},
    {UndoResult::NotReplaceable, "not-replaceable", ExitRunFailed},
    {UndoResult::Untrusted, "untrusted", ExitRunFailed},
    {UndoResult::RestoreFailed, "restore-failed", ExitRunFailed},
    {UndoResult::Held, "held", ExitRunFailed},
});

// The last row, a failure, stands for any outcome not named.
constexpr auto DomainRows = std::to_array<OutcomeRow<DomainOutcome>>({
    {DomainOutcome::Existed, "existed", TextId::DomainExisted, TextId::None, TextId::PreviewDomainExisted},
    {DomainOutcome::Added, "added", TextId::DomainAddSuccess, TextId::None, TextId::PreviewDomainAdded},
    {DomainOutcome::AddFailed, "failed", TextId::DomainAddFailure, TextId::None, TextId::PreviewDomainFailed},
});

constexpr auto MailboxRows = std::to_array<OutcomeRow<MailboxOutcome>>({
    {MailboxOutcome::Existed, "existed", TextId::MailboxExisted, TextId::None, TextId::PreviewMailboxExisted},
    {MailboxOutcome::Added, "added", TextId::MailboxAddSuccess, TextId::None, TextId::PreviewMailboxAdded},
    {MailboxOutcome::LimitReached, "limit-reached", TextId::MailboxAddFailure, TextId::LimitReached,
     TextId::PreviewMailboxLimitReached},
    {MailboxOutcome::AddFailed, "failed", TextId::MailboxAddFailure, TextId::None, TextId::PreviewMailboxFailed},
});

}  // namespace

std::span<const ReasonRow<FileError>> FileReasons() { return FileRows; }

std::span<const ReasonRow<ProbeFailure>> ProbeReasons() { return ProbeRows; }

std::span<const ReasonRow<SignInOutcome>> SignInReasons() { return SignInRows; }

std::span<const UndoResultRow> UndoResults() { return UndoRows; }

std::span<const ReasonRow<InstallFound>> InstallFoundReasons() { return InstallFoundRows; }

std::span<const OutcomeRow<DomainOutcome>> DomainOutcomes() { return DomainRows; }

std::span<const OutcomeRow<MailboxOutcome>> MailboxOutcomes() { return MailboxRows; }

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
