#include "app/report/RunNotes.h"

#include "app/setup/RunOutcome.h"
#include "app/setup/SetupForm.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"

namespace bootwell {

std::vector<std::string> RunNotes(const DisplayTexts& texts, const CheckedForm& form, const SetupOutcome& outcome)
{
    std::vector<std::string> notes;
    // Asked to set it, the run did, or found it set already.
    if (outcome.Mailbox == MailboxOutcome::Existed && !form.SetExistingPassword) {
        notes.push_back(texts.Format(TextId::NoteMailboxExisted, {form.MailboxName, form.Domain.Ascii()}));
    }
    const bool turnedOff = !form.CloseOpenRelay && outcome.SmtpOptionWritten;
    if (turnedOff && outcome.SmtpAuthenticationBefore == true) {
        notes.push_back(texts.LoadText(TextId::NoteRelayOpened));
    }
    if (outcome.BounceAddressReplaced()) {
        notes.push_back(
            texts.Format(TextId::NoteBounceReplaced, {*outcome.BounceAddressBefore, *outcome.BounceAddressInFile}));
    }
    for (const ChangedFile& changed : outcome.Changed) {
        if (changed.SplitFromLinks) {
            notes.push_back(texts.Format(TextId::NoteLinksSplit, {changed.File}));
        }
    }
    return notes;
}

}  // namespace bootwell
