#include "probe/dns/DmarcCheck.h"

#include "probe/dns/DmarcRecord.h"
#include "probe/dns/DnsName.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr std::string_view Prefix = "_dmarc.";

}  // namespace

std::optional<DmarcFinding> CheckDmarc(std::string_view domain, AnswerBook& book)
{
    DmarcFinding finding;
    finding.Name = std::string(Prefix) + FoldedDnsName(domain);
    const DnsAnswer* txt = book.Find(DnsQuestion::For(finding.Name, RecordType::Txt));
    if (txt == nullptr) {
        return std::nullopt;
    }
    if (!txt->Answered()) {
        finding.Found = DmarcFinding::Kind::NoAnswer;
        finding.Judged = Verdict::CannotTell;
        finding.Failure = txt->Failure;
        return finding;
    }
    std::copy_if(txt->Texts.begin(), txt->Texts.end(), std::back_inserter(finding.Records), DmarcRecord::IsDmarc);
    if (finding.Records.empty()) {
        finding.Found = DmarcFinding::Kind::NoRecord;
        finding.Judged = Verdict::Missing;
        return finding;
    }
    finding.Judged = Verdict::Wrong;
    if (finding.Records.size() > 1) {
        finding.Found = DmarcFinding::Kind::TwoRecords;
        return finding;
    }
    finding.Policy = DmarcRecord::Parse(finding.Records.front())->Policy;
    finding.Found = finding.Policy.empty() ? DmarcFinding::Kind::NoPolicy : DmarcFinding::Kind::Policy;
    finding.Judged = finding.Policy.empty() ? Verdict::Wrong : Verdict::Ok;
    return finding;
}

}  // namespace bootwell
