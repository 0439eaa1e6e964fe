#pragma once

#include "app/setup/RunOutcome.h"
#include "app/setup/SetupEnvironment.h"
#include "app/setup/SetupForm.h"
#include "store/tables/DomainRecord.h"

#include <cstdint>

namespace bootwell {

class DomainTable;
class MailboxTable;
class FileSaves;
class SystemConfig;

// The changes a run makes to the server's three files, the same for a run
// and a dry run, which differ only in `saves` (RunBackup, DrySaves): the
// domain, the mailbox and the domain's charge for it, then SMTP
// authentication. Interrupted, it finishes the save it is in and starts no
// other.
class FileChanges {
public:
    FileChanges(const SetupEnvironment& environment, const CheckedForm& form, FileSaves& saves);

    // Fills in the outcomes of the domain, the mailbox and the SMTP option,
    // the primary domain, the POP3 user and each file not saved.
    void Make(SetupOutcome& outcome) const;

private:
    struct FoundDomain {
        DomainOutcome Outcome = DomainOutcome::AddFailed;
        // Its limits and usage; zero for a domain known only as an alias,
        // which has no item of its own.
        DomainRecord Record{};
    };
    struct AddedMailbox {
        MailboxOutcome Outcome = MailboxOutcome::AddFailed;
        // What the domain is charged for it.
        uint32_t Quota = 0;
    };

    PrimaryDomain PrimaryNow() const;
    FoundDomain CreateDomain(SetupOutcome& outcome) const;
    // The domain as its file holds it, or nothing.
    std::optional<DomainRecord> Existing(DomainTable& domains) const;
    AddedMailbox CreateMailbox(const FoundDomain& domain, SetupOutcome& outcome) const;
    // Where asked: an existing mailbox's password, set where it differs.
    void SetPassword(MailboxTable& mailboxes, SetupOutcome& outcome) const;
    void ChargeDomain(uint32_t quota, SetupOutcome& outcome) const;
    void SetSmtpAuthentication(SetupOutcome& outcome) const;
    bool Interrupted() const;

    const SetupEnvironment& environment_;
    const CheckedForm& form_;
    FileSaves& saves_;
};

}  // namespace bootwell
