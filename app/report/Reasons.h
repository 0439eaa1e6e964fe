#pragma once

#include "app/setup/RunOutcome.h"
#include "app/texts/ReasonTable.h"
#include "probe/MailboxSignIn.h"
#include "probe/ProbeResult.h"
#include "store/backups/RunUndo.h"
#include "store/files/FileProblem.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

class DisplayTexts;

// Why a change was not saved: "domain.cfg: permission denied." and
// "access-denied".
RowsByValue<ReasonRow<FileError>> FileReasons();
// Why a service did not answer: "... nothing listens there (connection
// refused)." and "refused".
RowsByValue<ReasonRow<ProbeFailure>> ProbeReasons();
// How a sign-in went: "... signed in." and "accepted". A refusal whose
// answer repeated the password, a POP3 password that cannot be sent and a
// sign-in without an answer have lines of their own (ProbeLines.h).
RowsByValue<ReasonRow<SignInOutcome>> SignInReasons();
// How the installation's folder was found: "as --install-dir names it" and
// "install-dir".
RowsByValue<ReasonRow<InstallFound>> InstallFoundReasons();

// What an undo came to: its JSON name ("already-undone") and the exit
// code it ends with.
struct UndoResultRow {
    UndoResult Is;
    std::string_view JsonName;
    int ExitCode;
};
RowsByValue<UndoResultRow> UndoResults();

// What a run came to for the domain or the mailbox: its JSON name
// ("limit-reached"), its line in the report, the line after it where it
// has one, and its line in a dry run's preview.
template <typename Outcome>
struct OutcomeRow {
    Outcome Is;
    std::string_view JsonName;
    TextId Report;
    TextId ReportAfter;
    TextId Preview;
};
RowsByValue<OutcomeRow<DomainOutcome>> DomainOutcomes();
RowsByValue<OutcomeRow<MailboxOutcome>> MailboxOutcomes();

// What a row's line may add to its place.
struct ReasonParts {
    std::string_view Detail;
    std::string_view SystemMessage;
    std::string_view Holder;
    std::string_view Refusal = {};  // the trust rule's line, where it refused
};

// The row's line: the place (the file, or label, host and port) first,
// then what the row adds of `parts`.
template <typename Reason>
std::string ReasonText(const DisplayTexts& texts, const ReasonRow<Reason>& row, std::vector<std::string_view> place,
                       const ReasonParts& parts);

std::string FormatReason(const DisplayTexts& texts, TextId text, ReasonAdds adds, std::vector<std::string_view> place,
                         const ReasonParts& parts);

template <typename Reason>
std::string ReasonText(const DisplayTexts& texts, const ReasonRow<Reason>& row, std::vector<std::string_view> place,
                       const ReasonParts& parts)
{
    return FormatReason(texts, row.Text, row.Adds, std::move(place), parts);
}

}  // namespace bootwell
