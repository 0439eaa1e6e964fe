#include "app/setup/RunOutcome.h"

namespace bootwell {

bool SetupOutcome::Succeeded() const
{
    const bool domainThere = Domain == DomainOutcome::Existed || Domain == DomainOutcome::Added;
    const bool mailboxThere = Mailbox == MailboxOutcome::Existed || Mailbox == MailboxOutcome::Added;
    return domainThere && mailboxThere && SmtpOptionWritten && NotSaved.empty() && (DryRun || AllServicesAnswered);
}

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

}  // namespace bootwell
