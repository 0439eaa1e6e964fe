#include "probe/dns/DnsAdvice.h"

#include "probe/dns/DmarcRecord.h"
#include "probe/dns/SpfCheck.h"

#include <algorithm>

namespace bootwell {

namespace {

using Kind = DnsAdvice::Kind;

// Senders try exchanges of one preference in any order: one elsewhere
// beside this machine's takes part of the mail.
void SharedPreference(const MxFinding& mx, std::vector<DnsAdvice>& advice)
{
    for (const MxExchange& here : mx.Exchanges) {
        if (here.Where != Destination::ThisMachine) {
            continue;
        }
        DnsAdvice shared{Kind::SharedPreference, here.Name, std::to_string(here.Preference), {}};
        for (const MxExchange& other : mx.Exchanges) {
            if (other.Preference == here.Preference && other.Where == Destination::OtherMachine) {
                shared.Names.push_back(other.Name);
            }
        }
        if (!shared.Names.empty()) {
            advice.push_back(std::move(shared));
        }
    }
}

void ReverseNames(const std::vector<PtrFinding>& ptrs, std::vector<DnsAdvice>& advice)
{
    for (const PtrFinding& ptr : ptrs) {
        if (ptr.Names.size() > 1) {
            advice.push_back({Kind::ReverseNames, ptr.Address.Text(), {}, ptr.Names});
        }
    }
}

// An address no term lets pass walks the whole record: where that runs
// past ten look-ups while this machine passes, the senders after the tenth
// fail. The limited broadcast address sends no mail.
std::optional<bool> PastTenthLookup(const DnsFindings& findings, AnswerBook& book, std::vector<DnsAdvice>& advice)
{
    const SpfFinding& spf = findings.Spf;
    if (spf.Judged != Verdict::Ok || spf.Found != SpfFinding::Kind::Evaluated) {
        return true;
    }
    const auto nobody = CheckSpfHost(findings.Domain, IpAddress::Parse("255.255.255.255"), book);
    if (!nobody) {
        return std::nullopt;
    }
    if (nobody->Is == SpfOutcome::Result::PermError && nobody->Why == SpfOutcome::Problem::TooManyLookups) {
        advice.push_back({Kind::PastTenthLookup, nobody->Detail, nobody->Domain, {}});
    }
    return true;
}

// Tag names match in any letter case (RFC 7489 section 6.4), yet some
// receivers take only lower case.
void TagCase(const DmarcFinding& dmarc, std::vector<DnsAdvice>& advice)
{
    if (dmarc.Found != DmarcRecords::Kind::Policy) {
        return;
    }
    const std::string& text = dmarc.Records.front();
    const auto record = DmarcRecord::Parse(text);
    DnsAdvice capitals{Kind::TagCase, text, {}, {}};
    const auto lower = [](std::string_view name) {
        return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    std::string version = text.substr(0, text.find('='));
    std::erase(version, ' ');
    if (!lower(version)) {
        capitals.Names.push_back(version);
    }
    for (const DmarcRecord::Tag& tag : record->Tags) {
        if (!lower(tag.Name)) {
            capitals.Names.push_back(tag.Name);
        }
    }
    if (!capitals.Names.empty()) {
        advice.push_back(std::move(capitals));
    }
}

}  // namespace

std::optional<std::vector<DnsAdvice>> AdviceFor(const DnsFindings& findings, AnswerBook& book)
{
    std::vector<DnsAdvice> advice;
    SharedPreference(findings.Mx, advice);
    if (!PastTenthLookup(findings, book, advice)) {
        return std::nullopt;
    }
    TagCase(findings.Dmarc, advice);
    ReverseNames(findings.Ptr, advice);
    return advice;
}

}  // namespace bootwell
