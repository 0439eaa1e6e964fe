#pragma once

#include "app/DisplayTexts.h"
#include "app/ReportView.h"
#include "app/SetupForm.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace bootwell {

class DomainTable;
class SystemConfig;
struct DomainRecord;
struct ReportedService;

enum class DomainOutcome { Existed, Added, AddFailed };
enum class MailboxOutcome { Existed, Added, AddFailed, LimitReached };

// Everything a run takes from its surroundings, so that tests can point it
// at a temporary installation, loopback services and a fixed clock.
struct SetupEnvironment {
    using ProbeFunction = std::function<bool(std::string_view service, std::string_view host, int port, bool ssl)>;

    std::string InstallDir;
    std::string HostAddress;
    ProbeFunction Probe;
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };
};

struct SetupOutcome {
    DomainOutcome Domain = DomainOutcome::AddFailed;
    MailboxOutcome Mailbox = MailboxOutcome::AddFailed;
    bool SmtpOptionWritten = false;
    bool AllServicesAnswered = false;
    std::string Pop3UserName;
    std::string Report;

    // The domain and mailbox exist, the SMTP option was written and every
    // service answered.
    bool Succeeded() const;
};

// One press of Setup after the form check passed: creates the domain and
// the mailbox, sets SMTP authentication, probes the four services, and
// writes the report to the view as it goes.
class SetupRun {
public:
    // Shown in place of the typed password: the report is on screen and
    // may be copied anywhere.
    static constexpr std::string_view PasswordMask = "********";
    static constexpr std::string_view Separator = "=========================================";

    SetupRun(const SetupEnvironment& environment, const DisplayTexts& texts, ReportView& view);

    SetupOutcome Run(const SetupForm& form);

private:
    // The steps of a run, in their order.
    DomainOutcome CreateDomain(const SetupForm& form, DomainTable& domains, DomainRecord& domain) const;
    MailboxOutcome CreateMailbox(const SetupForm& form, DomainOutcome domainOutcome, DomainTable& domains,
                                 const DomainRecord& domain) const;
    void ReportProvisioning(const SetupForm& form, const SetupOutcome& outcome);
    bool ReportService(const ReportedService& service, const SetupForm& form, const SetupOutcome& outcome,
                       const SystemConfig& systemConfig, std::string& summary);
    void Finish(std::string_view summary);

    void Append(std::string_view text, std::string_view ending);
    void Show(bool repaint);
    // Appends the line and shows it; a summary line is also kept for the end.
    void ReportLine(std::string_view line);
    void SummaryLine(std::string_view line, std::string& summary);

    const SetupEnvironment& environment_;
    const DisplayTexts& texts_;
    ReportView& view_;
    std::string report_;
};

}  // namespace bootwell
