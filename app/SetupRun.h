#pragma once

#include "app/AccessFix.h"
#include "app/BackgroundWork.h"
#include "app/DisplayTexts.h"
#include "app/ProbeLines.h"
#include "app/ReportView.h"
#include "app/SetupForm.h"
#include "probe/MailboxSignIn.h"
#include "probe/ProbeResult.h"
#include "probe/dns/DnsCheck.h"
#include "store/files/FileProblem.h"
#include "store/tables/PrimaryDomain.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

class DomainTable;
class FileSaves;
class RunInterrupt;
struct InstallContext;
class SystemConfig;
struct DomainRecord;
struct ReportedService;
struct PlannedService;

enum class DomainOutcome { Existed, Added, AddFailed };
enum class MailboxOutcome { Existed, Added, AddFailed, LimitReached };

// Whether a run asks DNS about its domain, and whom.
struct DnsChoice {
    bool Ask = true;
    // None: the system's resolvers.
    std::optional<DnsServerAddress> Server;

    static DnsChoice None() { return {false, std::nullopt}; }
    static DnsChoice Asking(std::optional<DnsServerAddress> server) { return {true, std::move(server)}; }
};

// Everything a run takes from its surroundings, so that tests can point it
// at a temporary installation, loopback services and a fixed clock.
struct SetupEnvironment {
    // Called for the four services at once, each on a thread of its own.
    using ProbeFunction =
        std::function<ProbeResult(std::string_view service, std::string_view host, int port, bool ssl)>;
    // Signs in at "pop3" or "smtp" with the new mailbox, on a thread of its
    // own; `helloName` is for SMTP's EHLO.
    using SignInFunction =
        std::function<SignInResult(std::string_view service, std::string_view host, int port,
                                   std::string_view helloName, std::string_view login, std::string_view password)>;

    std::string InstallDir;
    std::string HostAddress;
    // What the run starts from; it hands back what it became.
    PrimaryDomain Primary;
    ProbeFunction Probe;
    // None: the run signs in nowhere.
    SignInFunction SignIn;
    // Asks DNS about the run's domain (in its ASCII form) on a thread of its
    // own, beside the probes, ending within DnsTimeoutSeconds as a whole;
    // none: the run asks no DNS.
    using DnsFunction = std::function<DnsFindings(std::string_view domain)>;
    DnsFunction Dns;
    // Whom it asks, as the progress names it: "" for the system's resolvers.
    std::string DnsServerName;
    // What each network stage may take as a whole (the probes at once,
    // then the sign-ins at once), as the progress names it.
    int ProbeTimeoutSeconds = ServiceProbe::DefaultTimeoutSeconds;
    int DnsTimeoutSeconds = static_cast<int>(DnsCheck::LongestWait.count());
    // How long a probe waits before the view hears of it, and how often
    // it hears again.
    std::chrono::milliseconds ProgressInterval{1000};
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };
    // Asked between the saves and while the run waits; none: the run is
    // never cut short.
    const RunInterrupt* Interrupt = nullptr;

    // The real thing: the installation's folder, address and primary
    // domain, and the service probe and the sign-in, each ending within
    // the time-out. DNS has the smaller of the time-out and
    // DnsCheck::LongestWait.
    static SetupEnvironment For(const InstallContext& context, int timeoutSeconds = ServiceProbe::DefaultTimeoutSeconds,
                                DnsChoice dns = DnsChoice::Asking(std::nullopt));
    // A run's calls, made by the probe and the sign-in given.
    static ProbeFunction ProbeWith(ServiceProbe probe);
    static SignInFunction SignInWith(MailboxSignIn signIn);
};

// One service as the run reported it.
struct ServiceOutcome {
    std::string_view Name;   // "smtp", "pop3", "admin", "http"
    std::string_view Label;  // as the report names it: "SMTP", ...
    std::string Host;
    int Port = 0;
    // Its detail and holder's name are already fit to show.
    ProbeResult Result;
};

// A sign-in with the mailbox the run added, at a service that answered.
struct SignInAttempt {
    std::string_view Name;   // "pop3", "smtp"
    std::string_view Label;  // "POP3", "SMTP"
    std::string Host;
    int Port = 0;
    // Its answer already fit to show.
    SignInResult Result;
};

// A file the run could not change, and why.
struct NotSavedFile {
    std::string_view File;  // "domain.cfg", "userauth.cfg", "system.cfg"
    FileProblem Problem;
    // userauth.cfg, which could have been changed: its mailbox was not
    // added, since the domain it belongs to could not be.
    bool DomainNotAdded = false;
    // Where access was denied, who owns what was denied, so that the line
    // can say whom to run as.
    DeniedAccess Denied = {};
};

// Something the run made in bootwell-backup/ to remove again, and could not.
struct LeftoverFile {
    std::string Path;
    FileProblem Problem;
};

// A file the run changed, or a dry run would change.
struct ChangedFile {
    std::string File;  // "domain.cfg", ...
    // A dry run's unified diff of the file, password digests masked; ""
    // after a real run.
    std::string Diff;
};

struct SetupOutcome {
    // A dry run (SetupRun::Preview): every outcome is what the run would
    // come to; nothing was written and no service probed.
    bool DryRun = false;
    // The run's interrupt was raised: it finished the save in progress and
    // ended there. Changed and BackupFolder say what it saved; the other
    // outcomes are as far as it came.
    bool Interrupted = false;
    DomainOutcome Domain = DomainOutcome::AddFailed;
    MailboxOutcome Mailbox = MailboxOutcome::AddFailed;
    // The environment's, or the domain the run made where none was primary
    // (even where it could not be saved). A dry run's is what it would be,
    // and no run after it may start from that.
    PrimaryDomain Primary;
    bool SmtpOptionWritten = false;
    // Whether system.cfg requires SMTP authentication before and after the
    // run; nothing when it cannot be read or does not say.
    std::optional<bool> SmtpAuthenticationBefore;
    std::optional<bool> SmtpAuthenticationInFile;
    bool AllServicesAnswered = false;
    std::string Pop3UserName;
    // In the order of the report.
    std::vector<ServiceOutcome> Services;
    // What DNS holds for the domain; none when the run asked no DNS (a dry
    // run, --no-dns, a domain that could not be added).
    std::optional<DnsFindings> Dns;
    // POP3, then SMTP where the run required authentication; none when the
    // mailbox was not added by this run.
    std::vector<SignInAttempt> SignIns;
    // Each file once, in the order the run changed them.
    std::vector<NotSavedFile> NotSaved;
    // Each file whose text the run changed, in the order it first did.
    std::vector<ChangedFile> Changed;
    // Where the run kept the files it changed as they were before it; ""
    // when it changed none.
    std::string BackupFolder;
    std::vector<LeftoverFile> Leftovers;
    // The lines of the report's "Notes:" (RunNotes).
    std::vector<std::string> Notes;
    std::string Report;

    // The domain and mailbox exist, every change was saved (the domain's
    // charge and the SMTP option among them) and every service answered;
    // for a dry run, would exist and would be saved.
    bool Succeeded() const;
};

// The report with plain line ends instead of "\r\n".
std::string PlainLineEnds(std::string_view report);

// Why a file was not saved, as the report says it: the reason, and where
// access was denied, whom to run as.
std::string NotSavedLine(const DisplayTexts& texts, const NotSavedFile& file);
// The reason alone.
std::string NotSavedReason(const DisplayTexts& texts, const NotSavedFile& file);

// One press of Setup after the form check passed: creates the domain and
// the mailbox, sets SMTP authentication, probes the four services at once,
// and writes the report to the view as it goes, from the thread that runs
// it: the view hears of each service in order, as soon as its probe and
// the ones before it are done.
class SetupRun {
public:
    // Shown in place of the typed password: the report is on screen and
    // may be copied anywhere.
    static constexpr std::string_view PasswordMask = "********";
    static constexpr std::string_view Separator = "=========================================";
    // What the report shows at most of a text from the network.
    static constexpr std::size_t ShownDetailLimit = bootwell::ShownDetailLimit;

    SetupRun(const SetupEnvironment& environment, const DisplayTexts& texts, ReportView& view);

    SetupOutcome Run(const SetupForm& form);
    // A dry run: the files are read, the names looked up and the limits
    // applied as Run does, but nothing is written or made and no service
    // is probed. The report is the diff of each file the run would change,
    // then what it would do in plain words (PreviewReport).
    SetupOutcome Preview(const SetupForm& form);

private:
    // The changes to the three files, through `saves`.
    void ChangeFiles(const SetupForm& form, FileSaves& saves, SetupOutcome& outcome);
    // The steps of a run, in their order.
    DomainOutcome CreateDomain(const SetupForm& form, DomainTable& domains, DomainRecord& domain, SetupOutcome& outcome,
                               FileSaves& saves) const;
    // The mailbox's quota, when it was added, is what the domain is charged.
    MailboxOutcome CreateMailbox(const SetupForm& form, const DomainRecord& domain, SetupOutcome& outcome,
                                 FileSaves& saves, uint32_t& quota) const;
    void ChargeDomain(const SetupForm& form, uint32_t quota, SetupOutcome& outcome, FileSaves& saves) const;
    void SetSmtpAuthentication(const SetupForm& form, const SystemConfig& systemConfig, SetupOutcome& outcome) const;
    void ReportProvisioning(const SetupForm& form, const SetupOutcome& outcome);
    // Reads where each service listens and starts its probe.
    std::vector<PlannedService> StartProbes(const SystemConfig& systemConfig);
    // Nothing when the run was interrupted while it waited for the probe.
    std::optional<ServiceOutcome> ReportService(PlannedService& service, const SetupForm& form,
                                                const SetupOutcome& outcome, std::string& summary);
    // The work's result, telling the view from time to time how long it
    // has waited since `started`; nothing, at once, when the run is
    // interrupted meanwhile.
    // `progressLine` says what is awaited, given the seconds waited so far.
    using ProgressLine = std::function<std::string(std::string_view seconds)>;
    template <typename Result>
    std::optional<Result> Await(std::future<Result>& work, std::chrono::steady_clock::time_point started,
                                const ProgressLine& progressLine);
    // Asks DNS about the domain of the run, if it has one, beside the probes.
    std::optional<BackgroundWork<DnsFindings>> StartDns(const SetupForm& form, const SetupOutcome& outcome) const;
    // False when the run was interrupted meanwhile.
    bool AwaitDns(std::optional<BackgroundWork<DnsFindings>>& dns, const SetupForm& form, SetupOutcome& outcome);
    // The probes' and sign-ins' time-out, as the progress names it.
    std::string ProbeLimit() const;
    bool Interrupted() const;
    // Ends an interrupted run where it stands.
    SetupOutcome& Stopped(SetupOutcome& outcome);
    // The sign-ins run at once, so that together they end within one
    // time-out. False when the run was interrupted meanwhile.
    bool SignInWithNewMailbox(const SetupForm& form, SetupOutcome& outcome);
    BackgroundWork<SignInResult> StartSignIn(const ServiceOutcome& service, std::string_view helloName,
                                             const SetupForm& form, const SetupOutcome& outcome) const;
    void AppendSignIns(const std::vector<SignInAttempt>& attempts);
    std::string SignInLine(const SignInAttempt& attempt) const;
    void Finish(std::string_view summary, const SetupOutcome& outcome);
    void AppendBackupFolder(const std::string& folder);
    // After an empty line, the heading and a line each; nothing without lines.
    void AppendPart(unsigned heading, const std::vector<std::string>& lines);
    void AppendDns(const std::optional<DnsFindings>& findings);
    void AppendNotSaved(const std::vector<NotSavedFile>& files, const std::vector<LeftoverFile>& leftovers);
    void AppendReasons(const std::vector<ServiceOutcome>& services);
    std::string ReasonLine(std::string_view label, std::string_view host, int port, const ProbeResult& result) const;

    void Append(std::string_view text, std::string_view ending);
    void Show(bool repaint);
    // Appends the line and shows it; a summary line is also kept for the end.
    void ReportLine(std::string_view line);
    void SummaryLine(std::string_view line, std::string& summary);

    const SetupEnvironment& environment_;
    const DisplayTexts& texts_;
    ReportView& view_;
    std::string report_;
    std::chrono::steady_clock::time_point probesStarted_;
    bool progressShown_ = false;
};

}  // namespace bootwell
