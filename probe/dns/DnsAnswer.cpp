/*
 * Names record types, builds questions with folded names and failed answers, and gives a TXT
 * record's strings either as published or split anew.
 */
#include "probe/dns/DnsAnswer.h"

#include "domain/DomainName.h"
#include "probe/dns/ZoneRecord.h"

namespace bootwell {

std::string_view RecordTypeName(RecordType type)
{
    switch (type) {
    case RecordType::A:
        return "A";
    case RecordType::Ptr:
        return "PTR";
    case RecordType::Mx:
        return "MX";
    case RecordType::Txt:
        return "TXT";
    case RecordType::Aaaa:
        break;
    }
    // Aaaa breaks out to this return, and so does any value outside the enumerators.
    return "AAAA";
}

DnsQuestion DnsQuestion::For(std::string_view name, RecordType type) { return {FoldedDnsName(name), type}; }

std::vector<std::string> DnsAnswer::StringsOf(std::size_t i) const
{
    if (i < Strings.size()) {
        return Strings[i];
    }
    // Without published strings for record i, its joined text is split again; an index past Texts
    // splits an empty view.
    return SplitText(i < Texts.size() ? std::string_view(Texts[i]) : std::string_view());
}

DnsAnswer DnsAnswer::Failed(NoAnswerReason reason, std::string detail)
{
    DnsAnswer answer;
    answer.Result = Outcome::NoAnswer;
    answer.Failure = {reason, std::move(detail)};
    return answer;
}

}  // namespace bootwell
