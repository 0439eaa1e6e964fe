#include "app/setup/RunOutcome.h"

#include "text/AsciiText.h"

namespace bootwell {

bool SetupOutcome::Succeeded() const
{
    const bool domainThere = Domain == DomainOutcome::Existed || Domain == DomainOutcome::Added;
    const bool mailboxThere = Mailbox == MailboxOutcome::Existed || Mailbox == MailboxOutcome::Added;
    const bool relayHeld = !Relay || !Relay->Result || Relay->Result->Verdict != RelayVerdict::Relays;
    const bool roundTripWent =
        !RoundTrip || (RoundTrip->Result && RoundTrip->Result->Outcome == RoundTripOutcome::Delivered);
    return domainThere && mailboxThere && SmtpOptionWritten && NotSaved.empty() &&
           (DryRun || (AllServicesAnswered && relayHeld && roundTripWent));
}

bool SetupOutcome::BounceAddressReplaced() const
{
    // An empty field held no address of the administrator's to lose.
    return SmtpOptionWritten && BounceAddressBefore && !BounceAddressBefore->empty() && BounceAddressInFile &&
           !EqualsIgnoringAsciiCase(*BounceAddressBefore, *BounceAddressInFile);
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
