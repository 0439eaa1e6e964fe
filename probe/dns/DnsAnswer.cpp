#include "probe/dns/DnsAnswer.h"

#include "probe/dns/DnsName.h"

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
    return "AAAA";
}

DnsQuestion DnsQuestion::For(std::string_view name, RecordType type) { return {FoldedDnsName(name), type}; }

DnsAnswer DnsAnswer::Failed(NoAnswerReason reason, std::string detail)
{
    DnsAnswer answer;
    answer.Result = Outcome::NoAnswer;
    answer.Failure = {reason, std::move(detail)};
    return answer;
}

}  // namespace bootwell
