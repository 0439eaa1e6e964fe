#include "app/run/FileChanges.h"

#include "app/host/RunInterrupt.h"
#include "app/setup/AccessFix.h"
#include "install/SystemConfig.h"
#include "store/files/FileSaves.h"
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"

#include <cerrno>
#include <new>
#include <string>
#include <string_view>

namespace bootwell {

namespace {

constexpr std::string_view BouncePrefix = "postmaster@";

// A file is named once, with the first reason it could not be changed.
void RecordNotSaved(SetupOutcome& outcome, NotSavedFile file)
{
    for (const NotSavedFile& known : outcome.NotSaved) {
        if (known.File == file.File) {
            return;
        }
    }
    outcome.NotSaved.push_back(std::move(file));
}

void RecordNotSaved(SetupOutcome& outcome, std::string_view file, const FileProblem& problem)
{
    // A change that found nothing to write where it had to write has met a
    // file that is not what the server's files are.
    RecordNotSaved(outcome, NotSavedFile{file, problem ? problem : FileProblem{FileError::Malformed}});
}

}  // namespace

FileChanges::FileChanges(const SetupEnvironment& environment, const CheckedForm& form, FileSaves& saves)
    : environment_(environment), form_(form), saves_(saves)
{
}

bool FileChanges::Interrupted() const { return environment_.Interrupt != nullptr && environment_.Interrupt->Raised(); }

// A run started where no domain was primary may find one now that it holds
// the installation: a run that ended meanwhile made the first domain, and
// this one must not make a second.
PrimaryDomain FileChanges::PrimaryNow() const
{
    if (!environment_.Primary.Empty()) {
        return environment_.Primary;
    }
    const std::string named = DomainTable(environment_.InstallDir, saves_).ReadPrimaryDomain();
    return named.empty() ? environment_.Primary : PrimaryDomain(named);
}

void FileChanges::Make(SetupOutcome& outcome) const
{
    // Memory that runs out (a file far larger than it says, a machine
    // starved) ends the changes where they stand: the file worked on is
    // named, and what was saved before is kept for --undo as ever.
    const auto step = [&outcome](std::string_view file, const auto& change) {
        try {
            change();
            return true;
        } catch (const std::bad_alloc&) {
            RecordNotSaved(outcome, NotSavedFile{file, FileProblem{FileError::Other, ENOMEM}});
            return false;
        }
    };
    if (!step(DomainTable::FileName, [&] { outcome.Primary = PrimaryNow(); }) || Interrupted()) {
        return;
    }
    FoundDomain domain;
    if (!step(DomainTable::FileName, [&] { domain = CreateDomain(outcome); })) {
        return;
    }
    outcome.Domain = domain.Outcome;
    outcome.Pop3UserName = MailboxTable::Login(outcome.Primary, form_.MailboxName, form_.Domain.Ascii());
    if (!Interrupted()) {
        // A mailbox added is charged to its domain at once.
        AddedMailbox mailbox;
        if (!step(MailboxTable::FileName, [&] { mailbox = CreateMailbox(domain, outcome); })) {
            return;
        }
        outcome.Mailbox = mailbox.Outcome;
        if (mailbox.Outcome == MailboxOutcome::Added &&
            !step(DomainTable::FileName, [&] { ChargeDomain(mailbox.Quota, outcome); })) {
            return;
        }
    }
    if (!Interrupted() && !step(SystemConfig::FileName, [&] { SetSmtpAuthentication(outcome); })) {
        return;
    }
    for (NotSavedFile& file : outcome.NotSaved) {
        file.Denied = DeniedAccessOf(environment_.InstallDir, file.File, file.Problem);
    }
}

// An alias has no item of its own: its record stays zero, which means no
// limits and no charge.
std::optional<DomainRecord> FileChanges::Existing(DomainTable& domains) const
{
    if (!domains.FindAliasDomain(form_.Domain.Ascii()) && !domains.FindDomain(form_.Domain.Ascii())) {
        return std::nullopt;
    }
    DomainRecord record{};
    domains.ReadDomain(form_.Domain.Ascii(), record);
    return record;
}

// domain.cfg is held only while it is worked on: userauth.cfg may be large,
// and the two are not held side by side.
FileChanges::FoundDomain FileChanges::CreateDomain(SetupOutcome& outcome) const
{
    DomainTable domains(environment_.InstallDir, saves_);
    if (std::optional<DomainRecord> record = Existing(domains)) {
        return {DomainOutcome::Existed, *record};
    }
    DomainRecord record{};
    record.domain.Assign(form_.Domain.Ascii());
    const AddDomainResult added = domains.AddDomain(record, outcome.Primary);
    if (added.BecamePrimary) {
        outcome.Primary = PrimaryDomain(record.domain.View());
    }
    if (!added.Saved) {
        // The server may have made the domain while this run was adding
        // it. The file tells, not the table, which keeps an add it could
        // not write.
        DomainTable onDisk(environment_.InstallDir, saves_);
        if (std::optional<DomainRecord> made = Existing(onDisk)) {
            return {DomainOutcome::Existed, *made};
        }
        RecordNotSaved(outcome, DomainTable::FileName, added.Problem);
        return {DomainOutcome::AddFailed, record};
    }
    return {DomainOutcome::Added, record};
}

FileChanges::AddedMailbox FileChanges::CreateMailbox(const FoundDomain& domain, SetupOutcome& outcome) const
{
    MailboxTable mailboxes(environment_.InstallDir, outcome.Primary, saves_);
    MailboxRecord mailbox{};
    mailbox.name.Assign(form_.MailboxName);
    mailbox.domain.Assign(form_.Domain.Ascii());
    mailbox.password.Assign(form_.Password);
    // Only a domain that existed before the run has limits to apply.
    QuotaChoice choice{true, 0};
    if (domain.Outcome == DomainOutcome::Existed) {
        choice = ChooseMailboxQuota(domain.Record);
        mailbox.mailquota = choice.Quota;
    }
    // Stored without its domain, the mailbox would land in whichever domain
    // is primary, and the two files would disagree. A name taken is named
    // so before either reason not to add it.
    const bool domainFailed = domain.Outcome == DomainOutcome::AddFailed;
    const AddMailboxResult added = mailboxes.AddMailbox(mailbox, environment_.Now(), choice.Admitted && !domainFailed);
    switch (added.Outcome) {
    case AddMailboxOutcome::Added:
        break;
    case AddMailboxOutcome::NotAdmitted:
        if (domainFailed) {
            // What stands in the way of changing userauth.cfg itself, if
            // anything, says more than its missing domain.
            RecordNotSaved(outcome, NotSavedFile{MailboxTable::FileName, added.Problem, !added.Problem});
            return {MailboxOutcome::AddFailed};
        }
        return {MailboxOutcome::LimitReached};
    case AddMailboxOutcome::Failed:
        RecordNotSaved(outcome, MailboxTable::FileName, added.Problem);
        return {MailboxOutcome::AddFailed};
    default:
        // The name is taken, or the server made it while this run was
        // adding it.
        if (form_.SetExistingPassword && added.Outcome == AddMailboxOutcome::MailboxExists) {
            SetPassword(mailboxes, outcome);
        }
        return {MailboxOutcome::Existed};
    }
    return {MailboxOutcome::Added, mailbox.mailquota};
}

void FileChanges::SetPassword(MailboxTable& mailboxes, SetupOutcome& outcome) const
{
    const SetPasswordResult set = mailboxes.SetPassword(form_.MailboxName, form_.Domain.Ascii(), form_.Password);
    outcome.PasswordSet = set.Outcome == SetPasswordOutcome::Changed;
    if (set.Outcome == SetPasswordOutcome::Failed) {
        RecordNotSaved(outcome, MailboxTable::FileName, set.Problem);
    }
}

void FileChanges::ChargeDomain(uint32_t quota, SetupOutcome& outcome) const
{
    // A domain whose add was not saved is not charged: that would write the
    // domain the report calls not added. Only a domain with an item of its
    // own is charged: ChargeDomain finds none for a name known only as an
    // alias. A charge that could not be saved leaves the domain counting too
    // few mailboxes: the run names it and fails.
    if (outcome.Domain == DomainOutcome::AddFailed) {
        return;
    }
    DomainTable domains(environment_.InstallDir, saves_);
    const TableChange charged = domains.ChargeDomain(form_.Domain.Ascii(), quota);
    if (!charged.Saved && charged.Problem) {
        RecordNotSaved(outcome, DomainTable::FileName, charged.Problem);
    }
}

void FileChanges::SetSmtpAuthentication(SetupOutcome& outcome) const
{
    const SystemConfig systemConfig(environment_.InstallDir, saves_);
    const std::string bounceAddress = std::string(BouncePrefix) + outcome.Primary.Name();
    outcome.SmtpAuthenticationBefore = systemConfig.ReadSmtpAuthentication();
    outcome.BounceAddressBefore = systemConfig.ReadBounceAddress();
    const TableChange set = systemConfig.SetSmtpAuthentication(form_.CloseOpenRelay, bounceAddress);
    outcome.SmtpOptionWritten = set.Saved;
    if (!outcome.SmtpOptionWritten) {
        RecordNotSaved(outcome, SystemConfig::FileName, set.Problem);
    }
    outcome.SmtpAuthenticationInFile = systemConfig.ReadSmtpAuthentication();
    outcome.BounceAddressInFile = systemConfig.ReadBounceAddress();
}

}  // namespace bootwell
