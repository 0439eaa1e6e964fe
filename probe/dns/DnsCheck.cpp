#include "probe/dns/DnsCheck.h"

#include "domain/DomainName.h"
#include "probe/dns/AnswerBook.h"
#include "probe/dns/AresResolver.h"
#include "probe/dns/DmarcCheck.h"
#include "probe/dns/DnsAdvice.h"
#include "probe/dns/MxCheck.h"
#include "probe/dns/PtrCheck.h"
#include "probe/dns/RecordsToPublish.h"
#include "probe/dns/SpfCheck.h"

#include <algorithm>

namespace bootwell {

namespace {

// A resolver's usual wait for a first answer; a slower server gets its
// retry.
constexpr std::chrono::milliseconds UsualFirstTry{2000};
// The first try, its retry (twice as long) and a little room for what
// follows them.
constexpr int TriesShare = 4;

// The findings the book's answers come to; nothing while one is still to
// come.
std::optional<DnsFindings> Judge(std::string_view domain, const ThisMachine& machine, AnswerBook& book)
{
    // Each check notes every question it needs, so all are asked together.
    auto mx = CheckMx(domain, machine, book);
    auto spf = CheckSpf(domain, machine, book);
    auto dmarc = CheckDmarc(domain, book);
    auto ptr = CheckPtr(machine, book);
    const auto mailHost = mx ? MailHost::Choose(domain, machine, *mx, book) : std::nullopt;
    if (!mx || !spf || !dmarc || !ptr || !mailHost) {
        return std::nullopt;
    }
    DnsFindings findings;
    findings.Domain = FoldedDnsName(domain);
    findings.Mx = std::move(*mx);
    findings.Spf = std::move(*spf);
    findings.Dmarc = std::move(*dmarc);
    findings.Ptr = std::move(*ptr);
    findings.PublicAddressUnknown = machine.PublicAddresses().empty();
    // When no question about the domain was answered, the resolver is the
    // finding, and no record gets a verdict.
    findings.Answered = findings.Mx.Found != MxFinding::Kind::NoAnswer ||
                        findings.Spf.Found != SpfFinding::Kind::NoAnswer ||
                        findings.Dmarc.Found != DmarcFinding::Kind::NoAnswer;
    if (!findings.Answered) {
        findings.Failure = findings.Mx.Failure;
        return findings;
    }
    auto advice = AdviceFor(findings, book);
    auto publish = RecordsToPublish(findings, machine, *mailHost, book);
    if (!advice || !publish) {
        return std::nullopt;
    }
    findings.Advice = std::move(*advice);
    findings.Publish = std::move(*publish);
    return findings;
}

}  // namespace

DnsFindings DnsCheck::Run(std::string_view domain, const ThisMachine& machine, DnsResolver& resolver,
                          DnsResolver::Clock::time_point deadline)
{
    AnswerBook book;
    for (;;) {
        if (auto findings = Judge(domain, machine, book)) {
            findings->Server = resolver.Server();
            return std::move(*findings);
        }
        for (const DnsQuestion& question : book.TakeNeeded()) {
            resolver.Ask(question);
        }
        if (!resolver.Waiting() || DnsResolver::Clock::now() >= deadline) {
            // Whatever is still open now has had its chance.
            book.Close();
        }
        for (DnsReply& reply : resolver.Wait(deadline)) {
            book.Add(reply.Question, std::move(reply.Answer));
        }
    }
}

DnsFindings DnsCheck::Run(std::string_view domain, const ThisMachine& machine,
                          const std::optional<DnsServerAddress>& server, std::chrono::milliseconds within)
{
    const auto deadline = DnsResolver::Clock::now() + within;
    AresResolver resolver(server, FirstTry(within));
    return Run(domain, machine, resolver, deadline);
}

std::chrono::milliseconds DnsCheck::FirstTry(std::chrono::milliseconds within)
{
    return std::clamp(within / TriesShare, std::chrono::milliseconds(1), UsualFirstTry);
}

}  // namespace bootwell
