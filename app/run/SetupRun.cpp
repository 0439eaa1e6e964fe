/*
 * Turns one checked form into changed server files and a written report. Run takes the
 * installation lock in MakeChanges, sweeps leftovers, keeps each file in a RunBackup and applies
 * FileChanges. It then lets a ServiceSweep probe the services while the report reports the domain
 * and mailbox, then each service in index order, then sign-ins, relay, round trip and DNS. Preview
 * applies the same FileChanges to DrySaves and reports diffs instead. report_ is the whole report
 * so far and is handed to the view in full on every Show. progressShown_ records whether the
 * view's label was taken over, so it is given back only then.
 */
#include "app/run/SetupRun.h"

#include "app/host/RunInterrupt.h"
#include "app/report/PreviewReport.h"
#include "app/report/Reasons.h"
#include "app/report/ReportLines.h"
#include "app/report/RunNotes.h"
#include "app/run/FileChanges.h"
#include "app/run/UnifiedDiff.h"
#include "app/setup/ServiceSweep.h"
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
#include <string>

namespace bootwell {

namespace {

// Ends a single report line.
constexpr std::string_view LineEnd = "\r\n";
// Ends a group of lines with a blank line, so the report's parts stand apart.
constexpr std::string_view GroupEnd = "\r\n\r\n";
// Unchanged lines around each change in a dry run's diff, as diff -u shows.
constexpr std::size_t DiffContext = 3;

// Only a mailbox this run added has the password typed: one that existed
// may have another, and one that could not be added has none. SMTP asks
// for it only where this run required it.
std::optional<SignInPlan> SignInPlanOf(const CheckedForm& form, const SetupOutcome& outcome)
{
    if (outcome.Mailbox != MailboxOutcome::Added) {
        return std::nullopt;
    }
    std::string address = form.MailboxName + "@" + form.Domain.Ascii();
    // The third field asks SMTP to sign in only when closing the relay was asked and the option
    // really reached system.cfg.
    return SignInPlan{outcome.Pop3UserName, form.Password, form.CloseOpenRelay && outcome.SmtpOptionWritten,
                      std::move(address)};
}

// Where this run closed the relay, the running server is asked whether it
// has: it may not have read system.cfg since.
std::optional<RelayPlan> RelayPlanOf(const CheckedForm& form, const SetupOutcome& outcome)
{
    // Asking alone is not enough: if the option could not be written, the relay was not closed by
    // this run and is not tested.
    if (!form.CloseOpenRelay || !outcome.SmtpOptionWritten) {
        return std::nullopt;
    }
    return RelayPlan{form.Domain.Ascii()};
}

// A domain that is not there is not the server's to judge.
std::optional<DomainName> DnsDomainOf(const CheckedForm& form, const SetupOutcome& outcome)
{
    // Any other outcome, such as a failed add, leaves DNS unasked.
    const bool there = outcome.Domain == DomainOutcome::Added || outcome.Domain == DomainOutcome::Existed;
    return there ? std::optional(form.Domain) : std::nullopt;
}

}  // namespace

SetupRun::SetupRun(const SetupEnvironment& environment, const DisplayTexts& texts, ReportView& view)
    : environment_(environment), texts_(texts), view_(view)
{
}

void SetupRun::Append(std::string_view text, std::string_view ending)
{
    // Only builds the text; the caller decides when the view sees it and whether it repaints.
    report_ += text;
    report_ += ending;
}

void SetupRun::Show(bool repaint) { view_.ShowResult(report_, repaint); }

void SetupRun::ReportLine(std::string_view line)
{
    // Shown without repaint; the group appends that follow repaint at once.
    Append(line, LineEnd);
    Show(false);
}

void SetupRun::SummaryLine(std::string_view line, std::string& summary)
{
    ReportLine(line);
    // The same line is kept again so that Finish can repeat it under the last separator.
    summary += line;
    summary += LineEnd;
}

SetupOutcome SetupRun::Run(const CheckedForm& form)
{
    SetupOutcome outcome;
    outcome.InstallDir = WithoutTrailingSeparators(environment_.InstallDir);
    outcome.Found = environment_.Found;
    // Cleared so a reused SetupRun starts a fresh report.
    report_.clear();
    progressShown_ = false;
    Append(texts_.LoadText(TextId::Starting), GroupEnd);
    Show(true);

    // Every file is changed before the first outcome line is written.
    if (!MakeChanges(form, outcome)) {
        // MakeChanges sets InstallHeld before it returns false, so the dereference always has a
        // value here; nothing was changed and no service is probed.
        ReportLine(InstallHeldLine(texts_, environment_.InstallDir, *outcome.InstallHeld));
        Show(true);
        outcome.Report = report_;
        return outcome;
    }
    // Checked after the files are complete, so an interruption here stops before any probe starts.
    if (Interrupted()) {
        return Stopped(outcome);
    }
    const SystemConfig systemConfig(environment_.InstallDir);

    // The probes start as soon as the files are written, and answer while
    // the report is being written; DNS is asked beside them, and each
    // sign-in follows its service's probe.
    ServiceSweep sweep(environment_, systemConfig, SignInPlanOf(form, outcome), DnsDomainOf(form, outcome),
                       RelayPlanOf(form, outcome));
    // Each wait replaces the view's label; the flag lets the end put the label back only if it was
    // ever replaced.
    const ServiceSweep::Progress progress = [&](const SweepWait& wait) {
        view_.ShowProgress(ProgressLine(sweep, wait, form));
        progressShown_ = true;
    };
    ReportProvisioning(form, outcome);
    std::string summary;
    // Services are reported strictly by index: a later probe may already be done, but its lines
    // wait for the earlier ones.
    for (std::size_t i = 0; i < sweep.Services().size(); ++i) {
        if (!ReportService(sweep, i, progress, form, outcome, summary)) {
            return Stopped(outcome);
        }
        // Only services whose wait completed are kept, so an interrupted run holds just the
        // services reported so far.
        outcome.Services.push_back(sweep.Services()[i]);
    }
    // Short-circuits in this order; the first wait that returns false stops the run, and the later
    // waits are never made.
    if (Interrupted() || !sweep.AwaitSignIns(progress) || !sweep.AwaitRelay(progress) ||
        !sweep.AwaitRoundTrip(progress) || !sweep.AwaitDns(progress)) {
        return Stopped(outcome);
    }
    outcome.Relay = sweep.Relay();
    // True only when closing the relay was not asked and the SMTP option was still written, i.e.
    // the relay was left open on purpose.
    outcome.RelayOpenAsAsked = !form.CloseOpenRelay && outcome.SmtpOptionWritten;
    outcome.RoundTrip = sweep.RoundTrip();
    // Sign-ins that never produced a result are left out of the outcome.
    for (const SignInFinding& signIn : sweep.SignIns()) {
        if (signIn.Result) {
            outcome.SignIns.push_back(signIn);
        }
    }
    outcome.Dns = sweep.Dns();
    if (progressShown_) {
        view_.ShowProgress({});
    }
    // With no services, all_of yields true.
    outcome.AllServicesAnswered = std::all_of(outcome.Services.begin(), outcome.Services.end(),
                                              [](const ServiceFinding& service) { return service.Result.Answered; });
    outcome.Notes = RunNotes(texts_, form, outcome);
    Finish(summary, outcome);

    outcome.Report = report_;
    return outcome;
}

bool SetupRun::MakeChanges(const CheckedForm& form, SetupOutcome& outcome)
{
    FileProblem unopened;
    const PlatformFolder install = PlatformFolder::Open(environment_.InstallDir, unopened);
    // The lock lives until MakeChanges returns, so the probes and the report run without holding
    // the installation.
    const InstallLock lock(install);
    if (!lock.Taken()) {
        outcome.InstallHeld = lock.Holder();
        return false;
    }
    // What a run or undo killed half-way left is nobody's now.
    SweepLeftovers(environment_.InstallDir);
    // Every file FileChanges saves is first kept here, in a folder named from the run's time.
    RunBackup backup(environment_.InstallDir, environment_.Now());
    FileChanges(environment_, form, backup).Make(outcome);
    outcome.BackupFolder = backup.Folder();
    const std::vector<std::string>& split = backup.SplitFiles();
    for (const BackupEntry& kept : backup.Entries()) {
        // A file is flagged when the backup had to split it from its links before saving.
        const bool splitFromLinks = std::find(split.begin(), split.end(), kept.File) != split.end();
        // A real run carries no diff; only Preview fills that field.
        outcome.Changed.push_back({kept.File, {}, splitFromLinks});
    }
    for (const RunBackup::Leftover& leftover : backup.Leftovers()) {
        outcome.Leftovers.push_back({leftover.Path, leftover.Problem});
    }
    return true;
}

std::string SetupRun::ProbeLimit() const { return std::to_string(environment_.ProbeTimeoutSeconds); }

std::string SetupRun::DnsLimit(long long waited) const
{
    // A server that does not answer has had every try once the tries end,
    // and DNS with it: only questions that follow an answer go on until the
    // whole time is up.
    const int triesEnd = environment_.DnsTriesSeconds;
    // E.g. tries 6 s and timeout 20 s: 3 s in names 6, 8 s in names 20; with tries 0 it always
    // names 20.
    return std::to_string(triesEnd > 0 && waited < triesEnd ? triesEnd : environment_.DnsTimeoutSeconds);
}

// With no interrupt object the run can never be interrupted.
bool SetupRun::Interrupted() const { return environment_.Interrupt != nullptr && environment_.Interrupt->Raised(); }

SetupOutcome& SetupRun::Stopped(SetupOutcome& outcome)
{
    // Returns the caller's own outcome; Run copies it into its return value.
    outcome.Interrupted = true;
    if (progressShown_) {
        view_.ShowProgress({});
    }
    outcome.Report = report_;
    return outcome;
}

SetupOutcome SetupRun::Preview(const CheckedForm& form)
{
    SetupOutcome outcome;
    outcome.DryRun = true;
    outcome.InstallDir = WithoutTrailingSeparators(environment_.InstallDir);
    outcome.Found = environment_.Found;
    report_.clear();
    // Collects each file's text before and after instead of writing it.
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
    // The preview's report replaces whatever was appended and is shown once, at the end.
    report_ = PreviewReport(texts_, form, outcome, outcome.SmtpAuthenticationBefore);
    outcome.Report = report_;
    Show(true);
    return outcome;
}

void SetupRun::ReportProvisioning(const CheckedForm& form, const SetupOutcome& outcome)
{
    const auto& domain = RowOf(DomainOutcomes(), outcome.Domain);
    // Unless the domain existed, a "not found" line comes before the outcome's own line.
    if (outcome.Domain != DomainOutcome::Existed) {
        ReportLine(texts_.Format(TextId::DomainNotFound, {form.Domain.Ascii()}));
    }
    Append(texts_.Format(domain.Report, {form.Domain.Ascii()}), GroupEnd);
    Show(true);

    // Fills the mailbox and domain placeholders of each mailbox text, in that order.
    const std::initializer_list<std::string_view> address{form.MailboxName, form.Domain.Ascii()};
    const auto& mailbox = RowOf(MailboxOutcomes(), outcome.Mailbox);
    if (outcome.Mailbox != MailboxOutcome::Existed) {
        ReportLine(texts_.Format(TextId::MailboxNotFound, address));
    }
    // A row with no follow-up text is one line; otherwise its second text follows directly and
    // closes the group.
    if (mailbox.ReportAfter == TextId::None) {
        Append(texts_.Format(mailbox.Report, address), GroupEnd);
    } else {
        Append(texts_.Format(mailbox.Report, address), LineEnd);
        Append(texts_.LoadText(mailbox.ReportAfter), GroupEnd);
    }
    Show(true);

    Append(Separator, GroupEnd);
    Show(true);
}

// Where the service listens, and whether it answered there.
bool SetupRun::ReportService(ServiceSweep& sweep, std::size_t index, const ServiceSweep::Progress& progress,
                             const CheckedForm& form, const SetupOutcome& outcome, std::string& summary)
{
    const ServiceFinding& service = sweep.Services()[index];
    // The service's host and port are still reported below, with this warning before them.
    if (!service.SettingsRead) {
        ReportLine(texts_.LoadText(TextId::ServiceConfigError));
    }
    const std::string& host = service.Host;
    const std::string port = std::to_string(service.Port);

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
        // A failed mailbox has no user to report, so its user and password lines are left out.
        if (outcome.Mailbox == MailboxOutcome::Added || outcome.Mailbox == MailboxOutcome::Existed) {
            SummaryLine(texts_.Format(TextId::Pop3User, {outcome.Pop3UserName}), summary);
            SummaryLine(texts_.Format(TextId::Pop3Password, {PasswordMask}), summary);
        }
    } else if (service.Id == Service::Admin) {
        // The admin lines use ReportLine, so they do not reach the summary.
        ReportLine(texts_.Format(TextId::AdminServer, {host}));
        ReportLine(texts_.Format(TextId::AdminPort, {port}));
    } else {
        SummaryLine(texts_.Format(TextId::WebmailUrl, {host, port}), summary);
    }

    // Blocks until this service's probe ends, with progress shown meanwhile; false means
    // interrupted.
    if (!sweep.AwaitService(index, progress)) {
        return false;
    }
    Append(texts_.Format(service.Result.Answered ? TextId::ConnectSuccess : TextId::ConnectFailure, {service.Label}),
           GroupEnd);
    Show(true);
    return true;
}

std::string SetupRun::ProgressLine(const ServiceSweep& sweep, const SweepWait& wait, const CheckedForm& form) const
{
    const std::string seconds = std::to_string(wait.Seconds);
    if (wait.What == SweepWait::For::Dns) {
        // Names the configured DNS server, or the system's servers when none is set.
        const std::string server =
            environment_.DnsServerName.empty() ? texts_.LoadText(TextId::DnsSystemServers) : environment_.DnsServerName;
        return texts_.Format(TextId::AskingDns, {server, form.Domain.Ascii(), seconds, DnsLimit(wait.Seconds)});
    }
    if (wait.What == SweepWait::For::Relay) {
        const RelayFinding& relay = *sweep.Relay();
        return texts_.Format(TextId::TestingRelay, {relay.Host, std::to_string(relay.Port), seconds, ProbeLimit()});
    }
    if (wait.What == SweepWait::For::RoundTrip) {
        const RoundTripFinding& roundTrip = *sweep.RoundTrip();
        return texts_.Format(TextId::WaitingForMessage,
                             {roundTrip.Pop3Host, std::to_string(roundTrip.Pop3Port), seconds, ProbeLimit()});
    }
    if (wait.What == SweepWait::For::SignIn) {
        const SignInFinding& signIn = sweep.SignIns()[wait.Index];
        return texts_.Format(TextId::SigningIn,
                             {signIn.Label, signIn.Host, std::to_string(signIn.Port), seconds, ProbeLimit()});
    }
    const std::vector<std::size_t> probing = sweep.StillProbing(wait.Index);
    // Several services still probing share one line with their labels joined, e.g. "A, B".
    if (probing.size() > 1) {
        std::string labels;
        for (const std::size_t index : probing) {
            labels.append(labels.empty() ? "" : ", ").append(sweep.Services()[index].Label);
        }
        return texts_.Format(TextId::WaitingForServices, {labels, seconds, ProbeLimit()});
    }
    const ServiceFinding& service = sweep.Services()[wait.Index];
    return texts_.Format(TextId::WaitingFor,
                         {service.Label, service.Host, std::to_string(service.Port), seconds, ProbeLimit()});
}

void SetupRun::Finish(std::string_view summary, const SetupOutcome& outcome)
{
    Append(texts_.LoadText(TextId::Finished), GroupEnd);
    Show(true);
    ReportLine(texts_.LoadText(TextId::TestHint));
    // After the separator the summary lines are repeated, then the report's tail.
    Append(Separator, LineEnd);
    report_ += summary;
    report_ += ReportTail(texts_, outcome);
    Show(true);
}

}  // namespace bootwell
