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

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view GroupEnd = "\r\n\r\n";
constexpr std::string_view AllAddresses = "0.0.0.0";
constexpr std::string_view BouncePrefix = "postmaster@";

struct Service {
    std::string_view name;
    int defaultPort;
    bool ssl;
    std::string_view label;
};

constexpr std::array<Service, 4> Services{{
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
    if (domains.FindAliasDomain(form.DomainName) || domains.FindDomain(form.DomainName)) {
        // An alias has no item of its own: its record stays zero, which
        // means no limits.
        domains.ReadDomain(form.DomainName, domain);
        outcome.Domain = DomainOutcome::Existed;
    } else {
        if (PrimaryDomain::IsEmpty()) {
            domain.type = 1;
        }
        domain.domain.Assign(form.DomainName);
        if (domains.AddDomain(domain)) {
            outcome.Domain = DomainOutcome::Added;
            if (PrimaryDomain::IsEmpty()) {
                PrimaryDomain::Set(form.DomainName);
            }
        } else {
            outcome.Domain = DomainOutcome::AddFailed;
        }
    }

    outcome.Pop3UserName = form.MailboxName;
    if (IsOtherThanPrimary(form.DomainName)) {
        outcome.Pop3UserName += "@" + form.DomainName;
    }

    MailboxTable mailboxes(environment_.InstallDir);
    if (mailboxes.FindUserAlias(form.MailboxName, form.DomainName) ||
        mailboxes.FindMailbox(form.MailboxName, form.DomainName) ||
        mailboxes.FindGroup(form.MailboxName, form.DomainName)) {
        outcome.Mailbox = MailboxOutcome::Existed;
    } else {
        MailboxRecord mailbox{};
        mailbox.name.Assign(form.MailboxName);
        if (IsOtherThanPrimary(form.DomainName)) {
            mailbox.domain.Assign(form.DomainName);
        }
        mailbox.password.Assign(form.Password);
        bool admitted = true;
        if (outcome.Domain == DomainOutcome::Existed) {
            const QuotaChoice choice = ChooseMailboxQuota(domain);
            admitted = choice.admitted;
            mailbox.mailquota = choice.quota;
        }
        if (!admitted) {
            outcome.Mailbox = MailboxOutcome::LimitReached;
        } else if (mailboxes.AddMailbox(mailbox, environment_.Now()) == AddMailboxResult::Added) {
            outcome.Mailbox = MailboxOutcome::Added;
            ChargeMailbox(domain, mailbox.mailquota);
            // A domain whose save failed still stands unsaved in the table;
            // rewriting its counters would write the domain the report
            // calls not added.
            if (outcome.Domain != DomainOutcome::AddFailed) {
                domains.UpdateDomain(domain);
            }
        } else {
            outcome.Mailbox = MailboxOutcome::AddFailed;
        }
    }

    const SystemConfig systemConfig(environment_.InstallDir);
    const std::string bounceAddress = std::string(BouncePrefix) + std::string(PrimaryDomain::Get());
    outcome.SmtpOptionWritten = systemConfig.SetSmtpAuthentication(form.CloseOpenRelay, bounceAddress);

    if (outcome.Domain == DomainOutcome::Existed) {
        Append(texts_.Format(TextId::DomainExisted, {form.DomainName}), GroupEnd);
    } else {
        Append(texts_.Format(TextId::DomainNotFound, {form.DomainName}), LineEnd);
        Show(false);
        const unsigned id =
            outcome.Domain == DomainOutcome::Added ? TextId::DomainAddSuccess : TextId::DomainAddFailure;
        Append(texts_.Format(id, {form.DomainName}), GroupEnd);
    }
    Show(true);

    const std::initializer_list<std::string_view> address{form.MailboxName, form.DomainName};
    if (outcome.Mailbox == MailboxOutcome::Existed) {
        Append(texts_.Format(TextId::MailboxExisted, address), GroupEnd);
    } else {
        Append(texts_.Format(TextId::MailboxNotFound, address), LineEnd);
        Show(false);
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

    std::string summary;
    const auto reportLine = [this](std::string_view line) {
        Append(line, LineEnd);
        Show(false);
    };
    const auto summaryLine = [&](std::string_view line) {
        reportLine(line);
        summary += line;
        summary += LineEnd;
    };
    const bool mailboxThere = outcome.Mailbox == MailboxOutcome::Added || outcome.Mailbox == MailboxOutcome::Existed;

    outcome.AllServicesAnswered = true;
    for (const Service& service : Services) {
        ServiceEndpoint endpoint;
        if (!systemConfig.ReadServiceEndpoint(service.name, endpoint)) {
            reportLine(texts_.LoadText(TextId::ServiceConfigError));
        }
        const std::string host = endpoint.BindAddress == AllAddresses ? environment_.HostAddress : endpoint.BindAddress;
        const int portNumber = endpoint.Port != 0 ? endpoint.Port : service.defaultPort;
        const std::string port = std::to_string(portNumber);

        if (service.name == "smtp") {
            summaryLine(texts_.Format(TextId::SmtpServer, {host}));
            summaryLine(texts_.Format(TextId::SmtpPort, {port}));
            const bool enabled = form.CloseOpenRelay != 0 && outcome.SmtpOptionWritten;
            summaryLine(texts_.LoadText(enabled ? TextId::SmtpAuthEnabled : TextId::SmtpAuthDisabled));
        } else if (service.name == "pop3") {
            summaryLine(texts_.Format(TextId::Pop3Server, {host}));
            summaryLine(texts_.Format(TextId::Pop3Port, {port}));
            if (mailboxThere) {
                summaryLine(texts_.Format(TextId::Pop3User, {outcome.Pop3UserName}));
                summaryLine(texts_.Format(TextId::Pop3Password, {PasswordMask}));
            }
        } else if (service.name == "admin") {
            reportLine(texts_.Format(TextId::AdminServer, {host}));
            reportLine(texts_.Format(TextId::AdminPort, {port}));
        } else {
            summaryLine(texts_.Format(TextId::WebmailUrl, {host, port}));
        }

        const bool answered = environment_.Probe(service.name, host, portNumber, service.ssl);
        outcome.AllServicesAnswered = outcome.AllServicesAnswered && answered;
        Append(texts_.Format(answered ? TextId::ConnectSuccess : TextId::ConnectFailure, {service.label}), GroupEnd);
        Show(true);
    }

    Append(texts_.LoadText(TextId::Finished), GroupEnd);
    Show(true);
    Append(texts_.LoadText(TextId::TestHint), LineEnd);
    Show(false);
    Append(Separator, LineEnd);
    report_ += summary;
    Show(true);
    view_.ScrollToEnd();
    view_.SetButtonsEnabled(true);

    outcome.Report = report_;
    return outcome;
}

}  // namespace bootwell
