#include "app/SetupRun.h"

#include "app/StringTable.h"
#include "install/SystemConfig.h"
#include "store/AsciiText.h"
#include "store/DomainTable.h"
#include "store/MailboxTable.h"
#include "store/PrimaryDomain.h"

#include <array>
#include <string>

namespace bootwell {

// One of the server's four services as the report names and probes it.
struct ReportedService {
    std::string_view name;
    int defaultPort;
    bool ssl;
    std::string_view label;
};

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view GroupEnd = "\r\n\r\n";
constexpr std::string_view AllAddresses = "0.0.0.0";
constexpr std::string_view BouncePrefix = "postmaster@";

// In the order the report gives them.
constexpr std::array<ReportedService, 4> Services{{
    {"smtp", 25, false, "SMTP"},
    {"pop3", 110, false, "POP3"},
    {"admin", 6000, true, "ADMIN"},
    {"http", 6080, false, "HTTP"},
}};

// A domain other than the primary one is spelled out in the mailbox's
// login and record; the primary domain's mailboxes go without it.
bool IsOtherThanPrimary(std::string_view domain)
{
    return !PrimaryDomain::IsEmpty() && !EqualsIgnoringAsciiCase(PrimaryDomain::Get(), domain);
}

}  // namespace

bool SetupOutcome::Succeeded() const
{
    const bool domainThere = Domain == DomainOutcome::Existed || Domain == DomainOutcome::Added;
    const bool mailboxThere = Mailbox == MailboxOutcome::Existed || Mailbox == MailboxOutcome::Added;
    return domainThere && mailboxThere && SmtpOptionWritten && AllServicesAnswered;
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
    view_.SetButtonsEnabled(false);
    Append(texts_.LoadText(TextId::Starting), GroupEnd);
    Show(true);

    // Every file is changed before the first outcome line is written.
    DomainTable domains(environment_.InstallDir);
    DomainRecord domain{};
    outcome.Domain = CreateDomain(form, domains, domain);
    outcome.Pop3UserName = form.MailboxName;
    if (IsOtherThanPrimary(form.DomainName)) {
        outcome.Pop3UserName += "@" + form.DomainName;
    }
    outcome.Mailbox = CreateMailbox(form, outcome.Domain, domains, domain);
    const SystemConfig systemConfig(environment_.InstallDir);
    const std::string bounceAddress = std::string(BouncePrefix) + std::string(PrimaryDomain::Get());
    outcome.SmtpOptionWritten = systemConfig.SetSmtpAuthentication(form.CloseOpenRelay, bounceAddress);

    ReportProvisioning(form, outcome);
    std::string summary;
    outcome.AllServicesAnswered = true;
    for (const ReportedService& service : Services) {
        const bool answered = ReportService(service, form, outcome, systemConfig, summary);
        outcome.AllServicesAnswered = outcome.AllServicesAnswered && answered;
    }
    Finish(summary);

    outcome.Report = report_;
    return outcome;
}

DomainOutcome SetupRun::CreateDomain(const SetupForm& form, DomainTable& domains, DomainRecord& domain) const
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
    if (PrimaryDomain::IsEmpty()) {
        domain.type = 1;
    }
    domain.domain.Assign(form.DomainName);
    if (!domains.AddDomain(domain)) {
        // The server may have made the domain while this run was adding
        // it. The file tells, not the table, which keeps an add it could
        // not write.
        DomainTable onDisk(environment_.InstallDir);
        return existing(onDisk) ? DomainOutcome::Existed : DomainOutcome::AddFailed;
    }
    // The first domain created becomes the primary domain.
    if (PrimaryDomain::IsEmpty()) {
        PrimaryDomain::Set(form.DomainName);
    }
    return DomainOutcome::Added;
}

MailboxOutcome SetupRun::CreateMailbox(const SetupForm& form, DomainOutcome domainOutcome, DomainTable& domains,
                                       const DomainRecord& domain) const
{
    MailboxTable mailboxes(environment_.InstallDir);
    if (mailboxes.FindUserAlias(form.MailboxName, form.DomainName) ||
        mailboxes.FindMailbox(form.MailboxName, form.DomainName) ||
        mailboxes.FindGroup(form.MailboxName, form.DomainName)) {
        return MailboxOutcome::Existed;
    }
    MailboxRecord mailbox{};
    mailbox.name.Assign(form.MailboxName);
    if (IsOtherThanPrimary(form.DomainName)) {
        mailbox.domain.Assign(form.DomainName);
    }
    mailbox.password.Assign(form.Password);
    // Only a domain that existed before the run has limits to apply.
    if (domainOutcome == DomainOutcome::Existed) {
        const QuotaChoice choice = ChooseMailboxQuota(domain);
        if (!choice.admitted) {
            return MailboxOutcome::LimitReached;
        }
        mailbox.mailquota = choice.quota;
    }
    switch (mailboxes.AddMailbox(mailbox, environment_.Now())) {
    case AddMailboxResult::Added:
        break;
    case AddMailboxResult::Failed:
        return MailboxOutcome::AddFailed;
    default:
        // The server made the name while this run was adding it.
        return MailboxOutcome::Existed;
    }
    // Only a domain with an item of its own is charged: ChargeDomain finds
    // none for a name known only as an alias. A domain whose save failed
    // still stands unsaved in the table, and charging it would write the
    // domain the report calls not added.
    if (domainOutcome != DomainOutcome::AddFailed) {
        domains.ChargeDomain(form.DomainName, mailbox.mailquota);
    }
    return MailboxOutcome::Added;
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

// Where the service listens, and whether it answered there.
bool SetupRun::ReportService(const ReportedService& service, const SetupForm& form, const SetupOutcome& outcome,
                             const SystemConfig& systemConfig, std::string& summary)
{
    ServiceEndpoint endpoint;
    if (!systemConfig.ReadServiceEndpoint(service.name, endpoint)) {
        ReportLine(texts_.LoadText(TextId::ServiceConfigError));
    }
    const std::string host = endpoint.BindAddress == AllAddresses ? environment_.HostAddress : endpoint.BindAddress;
    const int portNumber = endpoint.Port != 0 ? endpoint.Port : service.defaultPort;
    const std::string port = std::to_string(portNumber);

    if (service.name == "smtp") {
        SummaryLine(texts_.Format(TextId::SmtpServer, {host}), summary);
        SummaryLine(texts_.Format(TextId::SmtpPort, {port}), summary);
        const bool enabled = form.CloseOpenRelay != 0 && outcome.SmtpOptionWritten;
        SummaryLine(texts_.LoadText(enabled ? TextId::SmtpAuthEnabled : TextId::SmtpAuthDisabled), summary);
    } else if (service.name == "pop3") {
        SummaryLine(texts_.Format(TextId::Pop3Server, {host}), summary);
        SummaryLine(texts_.Format(TextId::Pop3Port, {port}), summary);
        if (outcome.Mailbox == MailboxOutcome::Added || outcome.Mailbox == MailboxOutcome::Existed) {
            SummaryLine(texts_.Format(TextId::Pop3User, {outcome.Pop3UserName}), summary);
            SummaryLine(texts_.Format(TextId::Pop3Password, {PasswordMask}), summary);
        }
    } else if (service.name == "admin") {
        ReportLine(texts_.Format(TextId::AdminServer, {host}));
        ReportLine(texts_.Format(TextId::AdminPort, {port}));
    } else {
        SummaryLine(texts_.Format(TextId::WebmailUrl, {host, port}), summary);
    }

    const bool answered = environment_.Probe(service.name, host, portNumber, service.ssl);
    Append(texts_.Format(answered ? TextId::ConnectSuccess : TextId::ConnectFailure, {service.label}), GroupEnd);
    Show(true);
    return answered;
}

void SetupRun::Finish(std::string_view summary)
{
    Append(texts_.LoadText(TextId::Finished), GroupEnd);
    Show(true);
    ReportLine(texts_.LoadText(TextId::TestHint));
    Append(Separator, LineEnd);
    report_ += summary;
    Show(true);
    view_.ScrollToEnd();
    view_.SetButtonsEnabled(true);
}

}  // namespace bootwell
