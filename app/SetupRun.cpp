#include "app/SetupRun.h"

#include "app/BackgroundWork.h"
#include "app/DnsReport.h"
#include "app/PreviewReport.h"
#include "app/ProbeLines.h"
#include "app/Reasons.h"
#include "app/RunInterrupt.h"
#include "app/RunNotes.h"
#include "app/ServerServices.h"
#include "app/StringTable.h"
#include "app/UnifiedDiff.h"
#include "install/ServerInstall.h"
#include "install/SystemConfig.h"
#include "path/FilePath.h"
#include "probe/ServiceProbe.h"
#include "probe/dns/ThisMachine.h"
#include "store/backups/DrySaves.h"
#include "store/backups/RunBackup.h"
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <future>
#include <string>

namespace bootwell {

// A service whose probe runs while the report is written.
struct PlannedService {
    const ReportedService& Service;
    bool SettingsRead;
    std::string Host;
    int Port;
    BackgroundWork<ProbeResult> Probe;
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view GroupEnd = "\r\n\r\n";
constexpr std::string_view BouncePrefix = "postmaster@";
// Unchanged lines around each change in a dry run's diff, as diff -u shows.
constexpr std::size_t DiffContext = 3;
// How often a wait looks whether the run was interrupted.
constexpr std::chrono::milliseconds InterruptLookInterval{50};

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

std::string PlainLineEnds(std::string_view report)
{
    std::string plain;
    plain.reserve(report.size());
    for (const char c : report) {
        if (c != '\r') {
            plain += c;
        }
    }
    return plain;
}

SetupEnvironment SetupEnvironment::For(const InstallContext& context, int timeoutSeconds, DnsChoice dns)
{
    const ServiceProbe probe(timeoutSeconds);
    SetupEnvironment environment;
    if (dns.Ask) {
        const auto within =
            std::min<std::chrono::milliseconds>(std::chrono::seconds(timeoutSeconds), DnsCheck::LongestWait);
        environment.DnsTimeoutSeconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(within).count());
        environment.DnsServerName = dns.Server ? dns.Server->Text() : std::string();
        // The machine's addresses are read on the check's own thread, beside
        // the probes.
        environment.Dns = [hostName = context.HostName, server = dns.Server, within](std::string_view domain) {
            return DnsCheck::Run(domain, ThisMachine::Local(hostName), server, within);
        };
    }
    environment.InstallDir = context.InstallDir;
    environment.HostAddress = context.HostAddress;
    environment.Primary = context.Primary;
    environment.Probe = ProbeWith(probe);
    environment.ProbeTimeoutSeconds = probe.TimeoutSeconds();
    environment.SignIn = SignInWith(MailboxSignIn(probe.TimeoutSeconds()));
    return environment;
}

SetupEnvironment::ProbeFunction SetupEnvironment::ProbeWith(ServiceProbe probe)
{
    return [probe = std::move(probe)](std::string_view service, std::string_view host, int port, bool ssl) {
        return probe.Probe(service, host, port, ssl);
    };
}

SetupEnvironment::SignInFunction SetupEnvironment::SignInWith(MailboxSignIn signIn)
{
    return [signIn = std::move(signIn)](std::string_view service, std::string_view host, int port,
                                        std::string_view helloName, std::string_view login, std::string_view password) {
        return service == "smtp" ? signIn.Smtp(host, port, helloName, login, password)
                                 : signIn.Pop3(host, port, login, password);
    };
}

bool SetupOutcome::Succeeded() const
{
    const bool domainThere = Domain == DomainOutcome::Existed || Domain == DomainOutcome::Added;
    const bool mailboxThere = Mailbox == MailboxOutcome::Existed || Mailbox == MailboxOutcome::Added;
    return domainThere && mailboxThere && SmtpOptionWritten && NotSaved.empty() && (DryRun || AllServicesAnswered);
}

SetupRun::SetupRun(const SetupEnvironment& environment, const DisplayTexts& texts, ReportView& view)
    : environment_(environment), texts_(texts), view_(view)
{
}

void SetupRun::Append(std::string_view text, std::string_view ending)
{
    report_ += text;
    report_ += ending;
}

void SetupRun::Show(bool repaint) { view_.ShowResult(report_, repaint); }

void SetupRun::ReportLine(std::string_view line)
{
    Append(line, LineEnd);
    Show(false);
}

void SetupRun::SummaryLine(std::string_view line, std::string& summary)
{
    ReportLine(line);
    summary += line;
    summary += LineEnd;
}

SetupOutcome SetupRun::Run(const SetupForm& form)
{
    SetupOutcome outcome;
    report_.clear();
    progressShown_ = false;
    Append(texts_.LoadText(TextId::Starting), GroupEnd);
    Show(true);

    // Every file is changed before the first outcome line is written, and
    // kept first as it was.
    RunBackup backup(environment_.InstallDir, environment_.Now());
    ChangeFiles(form, backup, outcome);
    outcome.BackupFolder = backup.Folder();
    for (const BackupEntry& kept : backup.Entries()) {
        outcome.Changed.push_back({kept.File, {}});
    }
    for (const RunBackup::Leftover& leftover : backup.Leftovers()) {
        outcome.Leftovers.push_back({leftover.Path, leftover.Problem});
    }
    if (Interrupted()) {
        return Stopped(outcome);
    }
    const SystemConfig systemConfig(environment_.InstallDir);

    // The probes start as soon as the files are written, and answer while
    // the report is being written; DNS is asked beside them.
    std::vector<PlannedService> services = StartProbes(systemConfig);
    std::optional<BackgroundWork<DnsFindings>> dns = StartDns(form, outcome);
    ReportProvisioning(form, outcome);
    std::string summary;
    for (PlannedService& service : services) {
        std::optional<ServiceOutcome> reported = ReportService(service, form, outcome, summary);
        if (!reported) {
            return Stopped(outcome);
        }
        outcome.Services.push_back(std::move(*reported));
    }
    if (!SignInWithNewMailbox(form, outcome) || !AwaitDns(dns, form, outcome)) {
        return Stopped(outcome);
    }
    if (progressShown_) {
        view_.ShowProgress({});
    }
    outcome.AllServicesAnswered = std::all_of(outcome.Services.begin(), outcome.Services.end(),
                                              [](const ServiceOutcome& service) { return service.Result.Answered; });
    outcome.Notes = RunNotes(texts_, form, outcome);
    Finish(summary, outcome);

    outcome.Report = report_;
    return outcome;
}

std::string SetupRun::ProbeLimit() const { return std::to_string(environment_.ProbeTimeoutSeconds); }

bool SetupRun::Interrupted() const { return environment_.Interrupt != nullptr && environment_.Interrupt->Raised(); }

SetupOutcome& SetupRun::Stopped(SetupOutcome& outcome)
{
    outcome.Interrupted = true;
    if (progressShown_) {
        view_.ShowProgress({});
    }
    outcome.Report = report_;
    return outcome;
}

SetupOutcome SetupRun::Preview(const SetupForm& form)
{
    SetupOutcome outcome;
    outcome.DryRun = true;
    report_.clear();
    DrySaves saves(environment_.InstallDir);
    ChangeFiles(form, saves, outcome);
    if (Interrupted()) {
        return Stopped(outcome);
    }
    for (const DrySaves::Change& change : saves.Changes()) {
        const std::string file = NameOf(change.Path);
        // Masked before the diff takes them apart, so that no line of a
        // value is shown on its own.
        const std::string before = MailboxTable::MaskPasswords(change.Before, PasswordMask);
        const std::string after = MailboxTable::MaskPasswords(change.After, PasswordMask);
        outcome.Changed.push_back({file, UnifiedDiff(file, before, after, DiffContext, change.FirstLine)});
    }
    report_ = PreviewReport(texts_, form, outcome, outcome.SmtpAuthenticationBefore);
    outcome.Report = report_;
    Show(true);
    return outcome;
}

void SetupRun::ChangeFiles(const SetupForm& form, FileSaves& saves, SetupOutcome& outcome)
{
    outcome.Primary = environment_.Primary;
    // Interrupted, the run finishes the save it is in and starts no other.
    if (Interrupted()) {
        return;
    }
    DomainRecord domain{};
    {
        // Each table's file is held only while it is worked on: userauth.cfg
        // may be large, and domain.cfg is not held beside it.
        DomainTable domains(environment_.InstallDir, saves);
        outcome.Domain = CreateDomain(form, domains, domain, outcome, saves);
    }
    outcome.Pop3UserName = MailboxTable::Login(outcome.Primary, form.MailboxName, form.DomainName);
    if (!Interrupted()) {
        // A mailbox added is charged to its domain at once.
        uint32_t quota = 0;
        outcome.Mailbox = CreateMailbox(form, domain, outcome, saves, quota);
        if (outcome.Mailbox == MailboxOutcome::Added) {
            ChargeDomain(form, quota, outcome, saves);
        }
    }
    if (!Interrupted()) {
        SetSmtpAuthentication(form, SystemConfig(environment_.InstallDir, saves), outcome);
    }
    for (NotSavedFile& file : outcome.NotSaved) {
        file.Denied = DeniedAccessOf(environment_.InstallDir, file.File, file.Problem);
    }
}

DomainOutcome SetupRun::CreateDomain(const SetupForm& form, DomainTable& domains, DomainRecord& domain,
                                     SetupOutcome& outcome, FileSaves& saves) const
{
    // An alias has no item of its own: its record stays zero, which means
    // no limits and no charge.
    const auto existing = [&](DomainTable& table) {
        if (!table.FindAliasDomain(form.DomainName) && !table.FindDomain(form.DomainName)) {
            return false;
        }
        domain = DomainRecord{};
        table.ReadDomain(form.DomainName, domain);
        return true;
    };
    if (existing(domains)) {
        return DomainOutcome::Existed;
    }
    domain.domain.Assign(form.DomainName);
    const AddDomainResult added = domains.AddDomain(domain, outcome.Primary);
    if (added.BecamePrimary) {
        outcome.Primary = PrimaryDomain(domain.domain.View());
    }
    if (!added.Saved) {
        // The server may have made the domain while this run was adding
        // it. The file tells, not the table, which keeps an add it could
        // not write.
        DomainTable onDisk(environment_.InstallDir, saves);
        if (existing(onDisk)) {
            return DomainOutcome::Existed;
        }
        RecordNotSaved(outcome, DomainTable::FileName, added.Problem);
        return DomainOutcome::AddFailed;
    }
    return DomainOutcome::Added;
}

MailboxOutcome SetupRun::CreateMailbox(const SetupForm& form, const DomainRecord& domain, SetupOutcome& outcome,
                                       FileSaves& saves, uint32_t& quota) const
{
    const DomainOutcome domainOutcome = outcome.Domain;
    MailboxTable mailboxes(environment_.InstallDir, outcome.Primary, saves);
    if (mailboxes.FindUserAlias(form.MailboxName, form.DomainName) ||
        mailboxes.FindMailbox(form.MailboxName, form.DomainName) ||
        mailboxes.FindGroup(form.MailboxName, form.DomainName)) {
        return MailboxOutcome::Existed;
    }
    // Stored without its domain, the mailbox would land in whichever domain
    // is primary, and the two files would disagree.
    if (domainOutcome == DomainOutcome::AddFailed) {
        // What stands in the way of changing userauth.cfg itself, if
        // anything, says more than its missing domain.
        const FileProblem problem = mailboxes.SaveChange([] { return false; }).Problem;
        RecordNotSaved(outcome, NotSavedFile{MailboxTable::FileName, problem, !problem});
        return MailboxOutcome::AddFailed;
    }
    MailboxRecord mailbox{};
    mailbox.name.Assign(form.MailboxName);
    mailbox.domain.Assign(form.DomainName);
    mailbox.password.Assign(form.Password);
    // Only a domain that existed before the run has limits to apply.
    if (domainOutcome == DomainOutcome::Existed) {
        const QuotaChoice choice = ChooseMailboxQuota(domain);
        if (!choice.Admitted) {
            return MailboxOutcome::LimitReached;
        }
        mailbox.mailquota = choice.Quota;
    }
    const AddMailboxResult added = mailboxes.AddMailbox(mailbox, environment_.Now());
    switch (added.Outcome) {
    case AddMailboxOutcome::Added:
        break;
    case AddMailboxOutcome::Failed:
        RecordNotSaved(outcome, MailboxTable::FileName, added.Problem);
        return MailboxOutcome::AddFailed;
    default:
        // The server made the name while this run was adding it.
        return MailboxOutcome::Existed;
    }
    quota = mailbox.mailquota;
    return MailboxOutcome::Added;
}

void SetupRun::ChargeDomain(const SetupForm& form, uint32_t quota, SetupOutcome& outcome, FileSaves& saves) const
{
    // A domain whose add was not saved is not charged: that would write the
    // domain the report calls not added. Only a domain with an item of its
    // own is charged: ChargeDomain finds none for a name known only as an
    // alias. A charge that could not be saved leaves the domain counting too
    // few mailboxes: the run names it and fails.
    if (outcome.Domain == DomainOutcome::AddFailed) {
        return;
    }
    DomainTable domains(environment_.InstallDir, saves);
    const TableChange charged = domains.ChargeDomain(form.DomainName, quota);
    if (!charged.Saved && charged.Problem) {
        RecordNotSaved(outcome, DomainTable::FileName, charged.Problem);
    }
}

void SetupRun::SetSmtpAuthentication(const SetupForm& form, const SystemConfig& systemConfig,
                                     SetupOutcome& outcome) const
{
    const std::string bounceAddress = std::string(BouncePrefix) + outcome.Primary.Name();
    outcome.SmtpAuthenticationBefore = systemConfig.ReadSmtpAuthentication();
    const TableChange set = systemConfig.SetSmtpAuthentication(form.CloseOpenRelay, bounceAddress);
    outcome.SmtpOptionWritten = set.Saved;
    if (!outcome.SmtpOptionWritten) {
        RecordNotSaved(outcome, SystemConfig::FileName, set.Problem);
    }
    outcome.SmtpAuthenticationInFile = systemConfig.ReadSmtpAuthentication();
}

void SetupRun::ReportProvisioning(const SetupForm& form, const SetupOutcome& outcome)
{
    if (outcome.Domain == DomainOutcome::Existed) {
        Append(texts_.Format(TextId::DomainExisted, {form.DomainName}), GroupEnd);
    } else {
        ReportLine(texts_.Format(TextId::DomainNotFound, {form.DomainName}));
        const unsigned id =
            outcome.Domain == DomainOutcome::Added ? TextId::DomainAddSuccess : TextId::DomainAddFailure;
        Append(texts_.Format(id, {form.DomainName}), GroupEnd);
    }
    Show(true);

    const std::initializer_list<std::string_view> address{form.MailboxName, form.DomainName};
    if (outcome.Mailbox == MailboxOutcome::Existed) {
        Append(texts_.Format(TextId::MailboxExisted, address), GroupEnd);
    } else {
        ReportLine(texts_.Format(TextId::MailboxNotFound, address));
        if (outcome.Mailbox == MailboxOutcome::Added) {
            Append(texts_.Format(TextId::MailboxAddSuccess, address), GroupEnd);
        } else if (outcome.Mailbox == MailboxOutcome::AddFailed) {
            Append(texts_.Format(TextId::MailboxAddFailure, address), GroupEnd);
        } else {
            Append(texts_.Format(TextId::MailboxAddFailure, address), LineEnd);
            Append(texts_.LoadText(TextId::LimitReached), GroupEnd);
        }
    }
    Show(true);

    Append(Separator, GroupEnd);
    Show(true);
}

std::vector<PlannedService> SetupRun::StartProbes(const SystemConfig& systemConfig)
{
    std::vector<PlannedService> planned;
    probesStarted_ = Clock::now();
    for (const ReportedService& service : ReportedServices) {
        ServiceAddress address = ServiceAddressOf(systemConfig, service, environment_.HostAddress);
        BackgroundWork<ProbeResult> probe([probe = environment_.Probe, name = service.Name, host = address.Host,
                                           port = address.Port,
                                           ssl = service.Ssl] { return probe(name, host, port, ssl); });
        planned.push_back({service, address.SettingsRead, std::move(address.Host), address.Port, std::move(probe)});
    }
    return planned;
}

// Where the service listens, and whether it answered there.
std::optional<ServiceOutcome> SetupRun::ReportService(PlannedService& planned, const SetupForm& form,
                                                      const SetupOutcome& outcome, std::string& summary)
{
    const ReportedService& service = planned.Service;
    if (!planned.SettingsRead) {
        ReportLine(texts_.LoadText(TextId::ServiceConfigError));
    }
    const std::string& host = planned.Host;
    const std::string port = std::to_string(planned.Port);

    if (service.Name == "smtp") {
        SummaryLine(texts_.Format(TextId::SmtpServer, {host}), summary);
        SummaryLine(texts_.Format(TextId::SmtpPort, {port}), summary);
        // What system.cfg holds after the run, which is what was asked for
        // unless the file could not be written.
        const bool enabled =
            outcome.SmtpOptionWritten ? form.CloseOpenRelay : outcome.SmtpAuthenticationInFile.value_or(false);
        SummaryLine(texts_.LoadText(enabled ? TextId::SmtpAuthEnabled : TextId::SmtpAuthDisabled), summary);
    } else if (service.Name == "pop3") {
        SummaryLine(texts_.Format(TextId::Pop3Server, {host}), summary);
        SummaryLine(texts_.Format(TextId::Pop3Port, {port}), summary);
        if (outcome.Mailbox == MailboxOutcome::Added || outcome.Mailbox == MailboxOutcome::Existed) {
            SummaryLine(texts_.Format(TextId::Pop3User, {outcome.Pop3UserName}), summary);
            SummaryLine(texts_.Format(TextId::Pop3Password, {PasswordMask}), summary);
        }
    } else if (service.Name == "admin") {
        ReportLine(texts_.Format(TextId::AdminServer, {host}));
        ReportLine(texts_.Format(TextId::AdminPort, {port}));
    } else {
        SummaryLine(texts_.Format(TextId::WebmailUrl, {host, port}), summary);
    }

    std::optional<ProbeResult> result = Await(planned.Probe.Done(), probesStarted_, [&](std::string_view seconds) {
        return texts_.Format(TextId::WaitingFor, {service.Label, host, port, seconds, ProbeLimit()});
    });
    if (!result) {
        return std::nullopt;
    }
    *result = FitToShow(std::move(*result));
    Append(texts_.Format(result->Answered ? TextId::ConnectSuccess : TextId::ConnectFailure, {service.Label}),
           GroupEnd);
    Show(true);
    return ServiceOutcome{service.Name, service.Label, host, planned.Port, std::move(*result)};
}

template <typename Result>
std::optional<Result> SetupRun::Await(std::future<Result>& work, Clock::time_point started,
                                      const ProgressLine& progressLine)
{
    const auto interval = std::max(environment_.ProgressInterval, std::chrono::milliseconds(1));
    // A wait that is already long is shown at once, not at the next tick.
    auto nextTick = started + interval;
    for (;;) {
        if (Interrupted()) {
            return std::nullopt;
        }
        const auto now = Clock::now();
        if (now >= nextTick) {
            if (work.wait_for(Clock::duration::zero()) == std::future_status::timeout) {
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - started).count();
                view_.ShowProgress(progressLine(std::to_string(seconds)));
                progressShown_ = true;
            }
            nextTick = started + interval * ((now - started) / interval + 1);
        }
        const auto until =
            environment_.Interrupt != nullptr ? std::min(nextTick, now + InterruptLookInterval) : nextTick;
        if (work.wait_until(until) != std::future_status::timeout) {
            return work.get();
        }
    }
}

void SetupRun::Finish(std::string_view summary, const SetupOutcome& outcome)
{
    Append(texts_.LoadText(TextId::Finished), GroupEnd);
    Show(true);
    ReportLine(texts_.LoadText(TextId::TestHint));
    Append(Separator, LineEnd);
    report_ += summary;
    // "Files before this run", the notes, then how the new mailbox signed in.
    AppendBackupFolder(outcome.BackupFolder);
    AppendPart(TextId::NotesHeading, outcome.Notes);
    AppendSignIns(outcome.SignIns);
    AppendDns(outcome.Dns);
    AppendNotSaved(outcome.NotSaved, outcome.Leftovers);
    AppendReasons(outcome.Services);
    Show(true);
}

// After the summary, when the run changed files: where they are kept as
// they were, for --undo or by hand.
void SetupRun::AppendBackupFolder(const std::string& folder)
{
    if (folder.empty()) {
        return;
    }
    report_ += LineEnd;
    Append(texts_.Format(TextId::BackupFolder, {folder}), LineEnd);
}

void SetupRun::AppendPart(unsigned heading, const std::vector<std::string>& lines)
{
    if (lines.empty()) {
        return;
    }
    report_ += LineEnd;
    Append(texts_.LoadText(heading), LineEnd);
    for (const std::string& line : lines) {
        Append(line, LineEnd);
    }
}

// Only a mailbox this run added has the password typed: one that existed
// may have another, and one that could not be added has none. Only a
// service that answered its probe is asked.
bool SetupRun::SignInWithNewMailbox(const SetupForm& form, SetupOutcome& outcome)
{
    if (Interrupted()) {
        return false;
    }
    if (!environment_.SignIn || outcome.Mailbox != MailboxOutcome::Added) {
        return true;
    }
    const auto answered = [&outcome](std::string_view name) -> const ServiceOutcome* {
        for (const ServiceOutcome& service : outcome.Services) {
            if (service.Name == name && service.Result.Answered) {
                return &service;
            }
        }
        return nullptr;
    };
    std::vector<std::pair<const ServiceOutcome*, std::string_view>> targets;
    if (const ServiceOutcome* pop3 = answered("pop3")) {
        targets.emplace_back(pop3, std::string_view());
    }
    // SMTP asks for the password only where this run required it.
    const bool required = form.CloseOpenRelay && outcome.SmtpOptionWritten;
    if (const ServiceOutcome* smtp = answered("smtp"); smtp != nullptr && required) {
        targets.emplace_back(smtp, smtp->Host);
    }
    const auto started = Clock::now();
    std::vector<BackgroundWork<SignInResult>> work;
    for (const auto& [service, helloName] : targets) {
        work.push_back(StartSignIn(*service, helloName, form, outcome));
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ServiceOutcome& service = *targets[i].first;
        std::optional<SignInResult> result = Await(work[i].Done(), started, [&](std::string_view seconds) {
            return texts_.Format(TextId::SigningIn,
                                 {service.Label, service.Host, std::to_string(service.Port), seconds, ProbeLimit()});
        });
        if (!result) {
            return false;
        }
        outcome.SignIns.push_back(
            {service.Name, service.Label, service.Host, service.Port, FitToShow(std::move(*result))});
    }
    return true;
}

BackgroundWork<SignInResult> SetupRun::StartSignIn(const ServiceOutcome& service, std::string_view helloName,
                                                   const SetupForm& form, const SetupOutcome& outcome) const
{
    return BackgroundWork<SignInResult>(
        [signIn = environment_.SignIn, name = service.Name, host = service.Host, port = service.Port,
         hello = std::string(helloName), login = outcome.Pop3UserName,
         password = form.Password] { return signIn(name, host, port, hello, login, password); });
}

std::optional<BackgroundWork<DnsFindings>> SetupRun::StartDns(const SetupForm& form, const SetupOutcome& outcome) const
{
    // A domain that is not there is not the server's to judge.
    const bool domainThere = outcome.Domain == DomainOutcome::Added || outcome.Domain == DomainOutcome::Existed;
    if (!environment_.Dns || !domainThere) {
        return std::nullopt;
    }
    return std::optional<BackgroundWork<DnsFindings>>(
        std::in_place, [dns = environment_.Dns, domain = form.DomainName] { return dns(domain); });
}

bool SetupRun::AwaitDns(std::optional<BackgroundWork<DnsFindings>>& dns, const SetupForm& form, SetupOutcome& outcome)
{
    if (!dns) {
        return true;
    }
    const std::string server =
        environment_.DnsServerName.empty() ? texts_.LoadText(TextId::DnsSystemServers) : environment_.DnsServerName;
    const std::string limit = std::to_string(environment_.DnsTimeoutSeconds);
    std::optional<DnsFindings> findings = Await(dns->Done(), probesStarted_, [&](std::string_view seconds) {
        return texts_.Format(TextId::AskingDns, {server, form.DomainName, seconds, limit});
    });
    if (!findings) {
        return false;
    }
    outcome.Dns = std::move(*findings);
    return true;
}

// After the sign-ins: what DNS holds for the domain, and what to publish.
void SetupRun::AppendDns(const std::optional<DnsFindings>& findings)
{
    if (!findings) {
        return;
    }
    for (const std::vector<std::string>& lines :
         {DnsSectionLines(texts_, *findings), PublishSectionLines(texts_, *findings)}) {
        if (lines.empty()) {
            continue;
        }
        report_ += LineEnd;
        for (const std::string& line : lines) {
            Append(line, LineEnd);
        }
    }
}

// After the summary, when the run signed in with the new mailbox: how each
// sign-in went.
void SetupRun::AppendSignIns(const std::vector<SignInAttempt>& attempts)
{
    if (attempts.empty()) {
        return;
    }
    report_ += LineEnd;
    Append(texts_.LoadText(TextId::SignInHeading), LineEnd);
    for (const SignInAttempt& attempt : attempts) {
        Append(SignInLine(attempt), LineEnd);
    }
}

std::string SetupRun::SignInLine(const SignInAttempt& attempt) const
{
    return bootwell::SignInLine(texts_, attempt.Name, attempt.Label, attempt.Host, attempt.Port, attempt.Result);
}

// After the summary, when a change could not be saved: why, one line for
// each file.
void SetupRun::AppendNotSaved(const std::vector<NotSavedFile>& files, const std::vector<LeftoverFile>& leftovers)
{
    if (files.empty() && leftovers.empty()) {
        return;
    }
    report_ += LineEnd;
    Append(texts_.LoadText(TextId::NotSavedHeading), LineEnd);
    for (const NotSavedFile& file : files) {
        Append(NotSavedLine(texts_, file), LineEnd);
    }
    for (const LeftoverFile& leftover : leftovers) {
        Append(texts_.Format(TextId::BackupLeftover, {leftover.Path, leftover.Problem.SystemMessage()}), LineEnd);
    }
}

std::string NotSavedLine(const DisplayTexts& texts, const NotSavedFile& file)
{
    std::string line = NotSavedReason(texts, file);
    if (file.Denied.Known()) {
        line += ' ';
        line += AccessFixSentence(texts, file.Denied);
    }
    return line;
}

std::string NotSavedReason(const DisplayTexts& texts, const NotSavedFile& file)
{
    const FileProblem& problem = file.Problem;
    const std::string_view name = file.File;
    if (file.DomainNotAdded) {
        return texts.Format(TextId::NotSavedDomainNotAdded, {name});
    }
    const std::string message = problem.SystemMessage();
    return ReasonText(texts, RowOf(FileReasons(), problem.Error), {name},
                      {.Detail = problem.Detail, .SystemMessage = message, .Holder = {}});
}

// After the summary, when a service did not answer: why, one line each.
void SetupRun::AppendReasons(const std::vector<ServiceOutcome>& services)
{
    const auto failed = [](const ServiceOutcome& service) { return !service.Result.Answered; };
    if (std::none_of(services.begin(), services.end(), failed)) {
        return;
    }
    report_ += LineEnd;
    Append(texts_.LoadText(TextId::WhyHeading), LineEnd);
    for (const ServiceOutcome& service : services) {
        if (failed(service)) {
            Append(ReasonLine(service.Label, service.Host, service.Port, service.Result), LineEnd);
        }
    }
}

std::string SetupRun::ReasonLine(std::string_view label, std::string_view host, int port,
                                 const ProbeResult& result) const
{
    return bootwell::ReasonLine(texts_, label, host, port, result);
}

}  // namespace bootwell
