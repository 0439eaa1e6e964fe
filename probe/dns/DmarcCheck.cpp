#include "probe/dns/DmarcCheck.h"

#include "domain/DomainName.h"
#include "probe/dns/DmarcRecord.h"
#include "probe/dns/OrganisationalDomain.h"

namespace bootwell {

namespace {

constexpr std::string_view Prefix = "_dmarc.";

using Kind = DmarcRecords::Kind;

std::string DmarcName(std::string_view domain) { return std::string(Prefix) + FoldedDnsName(domain); }

// What the name holds; nothing while its answer is still to come.
std::optional<DmarcRecords> ReadDmarcAt(std::string_view name, AnswerBook& book)
{
    const DnsQuestion question = DnsQuestion::For(name, RecordType::Txt);
    const DnsAnswer* txt = book.Find(question);
    if (txt == nullptr) {
        return std::nullopt;
    }
    DmarcRecords found;
    found.Name = question.Name;
    if (!txt->Answered()) {
        found.Found = Kind::NoAnswer;
        found.Failure = txt->Failure;
        return found;
    }
    found.CanonicalName = txt->Chain.empty() ? std::string() : txt->Chain.back();
    for (std::size_t i = 0; i < txt->Texts.size(); ++i) {
        if (DmarcRecord::IsDmarc(txt->Texts[i])) {
            found.Records.push_back(txt->Texts[i]);
            found.Strings.push_back(txt->StringsOf(i));
        } else if (DmarcRecord::VersionFirst(txt->Texts[i])) {
            found.Misplaced.push_back(txt->Texts[i]);
            found.MisplacedStrings.push_back(txt->StringsOf(i));
        }
    }
    // Beside a record receivers read, a misplaced one changes nothing.
    if (!found.Records.empty()) {
        found.Misplaced.clear();
        found.MisplacedStrings.clear();
    }
    if (found.Records.size() != 1) {
        found.Found = !found.Records.empty()    ? Kind::TwoRecords
                      : found.Misplaced.empty() ? Kind::NoRecord
                                                : Kind::Misplaced;
        return found;
    }
    const DmarcRecord record = *DmarcRecord::Parse(found.Records.front());
    found.Found = record.Applied() ? Kind::Policy : Kind::NoPolicy;
    found.Policy = record.AppliedPolicy();
    found.SubdomainPolicy = record.AppliedSubdomainPolicy();
    found.NoneForReports = record.NoneForReports();
    found.PolicyNotValid = record.BadPolicy || record.BadSubdomainPolicy;
    found.Percent = record.Percent;
    found.Testing = record.Testing;
    return found;
}

// Where the domain's own record decides nothing: the organisational
// domain's policy for subdomains, if it has one.
Verdict Judge(DmarcFinding& finding)
{
    switch (finding.Found) {
    case Kind::Policy:
        finding.Applied = finding.Policy;
        return finding.PolicyNotValid ? Verdict::Wrong : Verdict::Ok;
    case Kind::NoAnswer:
        return Verdict::CannotTell;
    case Kind::TwoRecords:
    case Kind::NoPolicy:
        return Verdict::Wrong;
    case Kind::NoRecord:
    case Kind::Misplaced:
        break;
    }
    // A misplaced record is wrong whatever applies in its stead: its owner
    // meant one that receivers do not read.
    const Verdict missing = finding.Found == Kind::Misplaced ? Verdict::Wrong : Verdict::Missing;
    if (!finding.Organisational) {
        return missing;
    }
    switch (finding.Organisational->Found) {
    case Kind::Policy:
        finding.Inherited = true;
        finding.Applied = finding.Organisational->SubdomainPolicy;
        return finding.Found == Kind::Misplaced ? Verdict::Wrong : Verdict::Ok;
    case Kind::NoAnswer:
        return finding.Found == Kind::Misplaced ? Verdict::Wrong : Verdict::CannotTell;
    case Kind::NoRecord:
    case Kind::TwoRecords:
    case Kind::NoPolicy:
    case Kind::Misplaced:
        break;
    }
    return missing;
}

}  // namespace

std::optional<DmarcFinding> CheckDmarc(std::string_view domain, AnswerBook& book)
{
    const std::string folded = FoldedDnsName(domain);
    const auto organisational = OrganisationalDomain(folded);
    const bool inherits = organisational && *organisational != folded;
    // Asked beside the domain's own: it is needed more often than not.
    if (inherits) {
        book.Want(DnsQuestion::For(DmarcName(*organisational), RecordType::Txt));
    }
    auto own = ReadDmarcAt(DmarcName(folded), book);
    if (!own) {
        return std::nullopt;
    }
    DmarcFinding finding;
    static_cast<DmarcRecords&>(finding) = std::move(*own);
    // Where the domain's own record is wrong too: a replacement must not
    // ask for less than the organisational domain's policy.
    const bool ownDecides = finding.Found == Kind::Policy && !finding.PolicyNotValid;
    if (inherits && !ownDecides && finding.Found != Kind::NoAnswer) {
        finding.OrganisationalDomain = *organisational;
        finding.Organisational = ReadDmarcAt(DmarcName(*organisational), book);
        if (!finding.Organisational) {
            return std::nullopt;
        }
    }
    finding.Judged = Judge(finding);
    return finding;
}

}  // namespace bootwell
