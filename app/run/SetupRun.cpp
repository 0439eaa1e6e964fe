#include "app/run/SetupRun.h"

#include "app/host/BackgroundWork.h"
#include "app/host/RunInterrupt.h"
#include "app/report/PreviewReport.h"
#include "app/report/ProbeLines.h"
#include "app/report/ReportLines.h"
#include "app/report/RunNotes.h"
#include "app/run/FileChanges.h"
#include "app/run/UnifiedDiff.h"
#include "app/setup/ServerServices.h"
#include "app/texts/StringTable.h"
#include "install/ServerInstall.h"
#include "install/SystemConfig.h"
#include "path/FilePath.h"
#include "probe/ServiceProbe.h"
#include "probe/dns/ThisMachine.h"
#include "store/backups/DrySaves.h"
#include "store/backups/LeftoverSweep.h"
#include "store/backups/RunBackup.h"
#include "store/files/InstallLock.h"
#include "store/files/PlatformFolder.h"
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
// Unchanged lines around each change in a dry run's diff, as diff -u shows.
constexpr std::size_t DiffContext = 3;
// How often a wait looks whether the run was interrupted.
constexpr std::chrono::milliseconds InterruptLookInterval{50};

}  // namespace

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

    // Every file is changed before the first outcome line is written.
    if (!MakeChanges(form, outcome)) {
        ReportLine(InstallHeldLine(texts_, environment_.InstallDir, *outcome.InstallHeld));
        Show(true);
        outcome.Report = report_;
        return outcome;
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

bool SetupRun::MakeChanges(const SetupForm& form, SetupOutcome& outcome)
{
    FileProblem unopened;
    const PlatformFolder install = PlatformFolder::Open(environment_.InstallDir, unopened);
    const InstallLock lock(install);
    if (!lock.Taken()) {
        outcome.InstallHeld = lock.Holder();
        return false;
    }
    // What a run or undo killed half-way left is nobody's now.
    SweepLeftovers(environment_.InstallDir);
    RunBackup backup(environment_.InstallDir, environment_.Now());
    FileChanges(environment_, form, backup).Make(outcome);
    outcome.BackupFolder = backup.Folder();
    const std::vector<std::string>& split = backup.SplitFiles();
    for (const BackupEntry& kept : backup.Entries()) {
        const bool splitFromLinks = std::find(split.begin(), split.end(), kept.File) != split.end();
        outcome.Changed.push_back({kept.File, {}, splitFromLinks});
    }
    for (const RunBackup::Leftover& leftover : backup.Leftovers()) {
        outcome.Leftovers.push_back({leftover.Path, leftover.Problem});
    }
    return true;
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
    FileChanges(environment_, form, saves).Make(outcome);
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

    if (service.Id == Service::Smtp) {
        SummaryLine(texts_.Format(TextId::SmtpServer, {host}), summary);
        SummaryLine(texts_.Format(TextId::SmtpPort, {port}), summary);
        // What system.cfg holds after the run, which is what was asked for
        // unless the file could not be written.
        const bool enabled =
            outcome.SmtpOptionWritten ? form.CloseOpenRelay : outcome.SmtpAuthenticationInFile.value_or(false);
        SummaryLine(texts_.LoadText(enabled ? TextId::SmtpAuthEnabled : TextId::SmtpAuthDisabled), summary);
    } else if (service.Id == Service::Pop3) {
        SummaryLine(texts_.Format(TextId::Pop3Server, {host}), summary);
        SummaryLine(texts_.Format(TextId::Pop3Port, {port}), summary);
        if (outcome.Mailbox == MailboxOutcome::Added || outcome.Mailbox == MailboxOutcome::Existed) {
            SummaryLine(texts_.Format(TextId::Pop3User, {outcome.Pop3UserName}), summary);
            SummaryLine(texts_.Format(TextId::Pop3Password, {PasswordMask}), summary);
        }
    } else if (service.Id == Service::Admin) {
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
    return ServiceOutcome{service.Name, service.Label, host, planned.Port, std::move(*result), service.Id};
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
    report_ += ReportTail(texts_, outcome);
    Show(true);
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
    const auto answered = [&outcome](Service id) -> const ServiceOutcome* {
        for (const ServiceOutcome& service : outcome.Services) {
            if (service.Id == id && service.Result.Answered) {
                return &service;
            }
        }
        return nullptr;
    };
    std::vector<std::pair<const ServiceOutcome*, std::string_view>> targets;
    if (const ServiceOutcome* pop3 = answered(Service::Pop3)) {
        targets.emplace_back(pop3, std::string_view());
    }
    // SMTP asks for the password only where this run required it.
    const bool required = form.CloseOpenRelay && outcome.SmtpOptionWritten;
    if (const ServiceOutcome* smtp = answered(Service::Smtp); smtp != nullptr && required) {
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
            {service.Name, service.Label, service.Host, service.Port, FitToShow(std::move(*result)), service.Id});
    }
    return true;
}

BackgroundWork<SignInResult> SetupRun::StartSignIn(const ServiceOutcome& service, std::string_view helloName,
                                                   const SetupForm& form, const SetupOutcome& outcome) const
{
    return BackgroundWork<SignInResult>([signIn = environment_.SignIn, at = service.Id, host = service.Host,
                                         port = service.Port, hello = std::string(helloName),
                                         login = outcome.Pop3UserName, password = form.Password] {
        return signIn(SignInRequest{at, host, port, hello, login, password});
    });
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

}  // namespace bootwell
