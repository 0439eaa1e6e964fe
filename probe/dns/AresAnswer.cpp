#include "probe/dns/AresAnswer.h"

#include "domain/DomainName.h"

#include <ares.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

namespace bootwell {

namespace {

constexpr std::size_t HeaderSize = 12;
constexpr std::size_t QuestionCountAt = 4;
constexpr std::size_t AnswerCountAt = 6;
// After a question's name: its type and class.
constexpr std::size_t QuestionTail = 4;
// After a record's name: its type, class, time to live and data length.
constexpr std::size_t RecordHeader = 10;
constexpr std::size_t ClassAt = 2;
constexpr std::size_t LengthAt = 8;
constexpr uint16_t InternetClass = 1;
constexpr uint16_t CnameType = 5;
constexpr uint16_t DnameType = 39;
constexpr std::size_t PreferenceSize = 2;
constexpr std::size_t FlagsAt = 2;
constexpr unsigned char TruncatedBit = 0x02;  // of the flags' first byte

struct StringFree {
    void operator()(char* text) const { ares_free_string(text); }
};

// One record of the answer section: whose it is, and where its data lies.
struct ResourceRecord {
    std::string Owner;  // folded
    uint16_t Type = 0;
    uint16_t Class = 0;
    std::size_t Data = 0;
    std::size_t Length = 0;
    bool Used = false;
};

DnsAnswer Unreadable(std::string detail) { return DnsAnswer::Failed(NoAnswerReason::Unreadable, std::move(detail)); }

// Reads within the message's bounds only; a name's compression pointers
// are followed by c-ares, which refuses loops and pointers outside.
class MessageReader {
public:
    explicit MessageReader(std::span<const unsigned char> message) : message_(message) {}

    std::optional<uint16_t> Get16(std::size_t at) const
    {
        if (at + 2 > message_.size()) {
            return std::nullopt;
        }
        return static_cast<uint16_t>(message_[at] << 8 | message_[at + 1]);
    }

    // The name at `at`, which then moves past it; nothing when it cannot be
    // read or runs past `end`.
    std::optional<std::string> Name(std::size_t& at, std::size_t end) const
    {
        char* expanded = nullptr;
        long length = 0;
        if (at >= message_.size() ||
            ares_expand_name(message_.data() + at, message_.data(), static_cast<int>(message_.size()), &expanded,
                             &length) != ARES_SUCCESS) {
            return std::nullopt;
        }
        const std::unique_ptr<char, StringFree> owned(expanded);
        if (length <= 0 || at + static_cast<std::size_t>(length) > end) {
            return std::nullopt;
        }
        at += static_cast<std::size_t>(length);
        return std::string(expanded);
    }

    // The answer section's records; nothing when the message ends before
    // they do.
    std::optional<std::vector<ResourceRecord>> AnswerSection() const
    {
        const auto questions = Get16(QuestionCountAt);
        const auto answers = Get16(AnswerCountAt);
        if (message_.size() < HeaderSize || !questions || !answers) {
            return std::nullopt;
        }
        std::size_t at = HeaderSize;
        for (unsigned i = 0; i < *questions; ++i) {
            if (!Name(at, message_.size()) || (at += QuestionTail) > message_.size()) {
                return std::nullopt;
            }
        }
        std::vector<ResourceRecord> records;
        for (unsigned i = 0; i < *answers; ++i) {
            ResourceRecord record;
            const auto owner = Name(at, message_.size());
            if (!owner || at + RecordHeader > message_.size()) {
                return std::nullopt;
            }
            record.Owner = FoldedDnsName(*owner);
            record.Type = *Get16(at);
            record.Class = *Get16(at + ClassAt);
            record.Length = *Get16(at + LengthAt);
            record.Data = at + RecordHeader;
            at = record.Data + record.Length;
            if (at > message_.size()) {
                return std::nullopt;
            }
            records.push_back(std::move(record));
        }
        return records;
    }

    // A host name within the record's data from `at`: folded, or "" for the
    // root; nothing when it is neither. An alias may lead to a name that is
    // no host's.
    std::optional<std::string> HostName(const ResourceRecord& record, std::size_t at, bool alias = false) const
    {
        const auto name = Name(at, record.Data + record.Length);
        if (!name || (!name->empty() && !(alias ? IsAliasTarget(*name) : IsDnsName(*name)))) {
            return std::nullopt;
        }
        return FoldedDnsName(*name);
    }

    // The record's data as its type holds it, added to the answer; false
    // when it cannot be read so.
    bool AddData(const ResourceRecord& record, RecordType type, DnsAnswer& answer) const
    {
        switch (type) {
        case RecordType::A:
        case RecordType::Aaaa:
            return AddAddress(record, type, answer);
        case RecordType::Mx:
            return AddExchange(record, answer);
        case RecordType::Txt:
            return AddText(record, answer);
        case RecordType::Ptr:
            break;
        }
        auto name = HostName(record, record.Data);
        if (!name || name->empty()) {
            return false;
        }
        answer.Texts.push_back(std::move(*name));
        return true;
    }

private:
    bool AddAddress(const ResourceRecord& record, RecordType type, DnsAnswer& answer) const
    {
        const std::size_t size = type == RecordType::A ? 4 : 16;
        if (record.Length != size) {
            return false;
        }
        answer.Addresses.push_back(*IpAddress::FromBytes(message_.subspan(record.Data, size)));
        return true;
    }

    bool AddExchange(const ResourceRecord& record, DnsAnswer& answer) const
    {
        auto name = record.Length > PreferenceSize ? HostName(record, record.Data + PreferenceSize) : std::nullopt;
        if (!name) {
            return false;
        }
        answer.Exchanges.push_back({*Get16(record.Data), std::move(*name)});
        return true;
    }

    // A record longer than 255 bytes comes as several strings, which SPF
    // and DMARC read joined without a gap; where they were split is kept
    // for naming the record as published.
    bool AddText(const ResourceRecord& record, DnsAnswer& answer) const
    {
        std::vector<std::string> strings;
        const std::size_t end = record.Data + record.Length;
        for (std::size_t at = record.Data; at < end;) {
            const std::size_t length = message_[at];
            if (at + 1 + length > end) {
                return false;
            }
            const auto* bytes = reinterpret_cast<const char*>(message_.data() + at + 1);
            strings.emplace_back(bytes, length);
            at += 1 + length;
        }
        std::string joined;
        for (const std::string& piece : strings) {
            joined += piece;
        }
        answer.Texts.push_back(std::move(joined));
        answer.Strings.push_back(std::move(strings));
        return true;
    }

    std::span<const unsigned char> message_;
};

ResourceRecord* FindCname(std::vector<ResourceRecord>& records, const std::string& owner)
{
    const auto found = std::find_if(records.begin(), records.end(), [&](const ResourceRecord& record) {
        return !record.Used && record.Class == InternetClass && record.Type == CnameType && record.Owner == owner;
    });
    return found == records.end() ? nullptr : &*found;
}

// Follows the CNAME records from the name asked for: the names in turn,
// or why the chain cannot be believed.
std::optional<DnsAnswer> FollowChain(const MessageReader& reader, const DnsQuestion& question,
                                     std::vector<ResourceRecord>& records, std::vector<std::string>& chain)
{
    std::string current = question.Name;
    while (ResourceRecord* cname = FindCname(records, current)) {
        cname->Used = true;
        auto target = reader.HostName(*cname, cname->Data, true);
        if (!target || target->empty()) {
            return Unreadable("a CNAME record names no host");
        }
        if (*target == question.Name || std::find(chain.begin(), chain.end(), *target) != chain.end()) {
            return Unreadable("its CNAME records go round in a loop");
        }
        chain.push_back(*target);
        current = std::move(*target);
    }
    return std::nullopt;
}

}  // namespace

DnsAnswer ReadRecords(const DnsQuestion& question, std::span<const unsigned char> message, bool noSuchName)
{
    if (message.empty() || message.size() > INT_MAX) {
        return Unreadable("an empty answer");
    }
    if (IsTruncated(message)) {
        return DnsAnswer::Failed(NoAnswerReason::Truncated);
    }
    const MessageReader reader(message);
    auto records = reader.AnswerSection();
    if (!records) {
        return Unreadable("a message cut short");
    }
    DnsAnswer answer;
    if (auto broken = FollowChain(reader, question, *records, answer.Chain)) {
        return std::move(*broken);
    }
    const std::string& owner = answer.Chain.empty() ? question.Name : answer.Chain.back();
    const auto type = static_cast<uint16_t>(question.Type);
    for (ResourceRecord& record : *records) {
        if (record.Class != InternetClass || record.Type != type || record.Owner != owner) {
            continue;
        }
        record.Used = true;
        if (!reader.AddData(record, question.Type, answer)) {
            return Unreadable("a " + std::string(RecordTypeName(question.Type)) + " record that cannot be read");
        }
    }
    // Records of the type, or aliases, that the question does not lead to,
    // or records of any name outside the chain (but a DNAME, whose owner is
    // above the name it stands in for).
    const auto onTheChain = [&](const std::string& name) {
        return name == question.Name || std::find(answer.Chain.begin(), answer.Chain.end(), name) != answer.Chain.end();
    };
    const auto foreign = std::find_if(records->begin(), records->end(), [&](const ResourceRecord& record) {
        return !record.Used && record.Class == InternetClass &&
               (record.Type == type || record.Type == CnameType ||
                (!onTheChain(record.Owner) && record.Type != DnameType));
    });
    if (foreign != records->end()) {
        return DnsAnswer::Failed(NoAnswerReason::OtherName, foreign->Owner);
    }
    const bool found = !answer.Addresses.empty() || !answer.Exchanges.empty() || !answer.Texts.empty();
    answer.Result = found        ? DnsAnswer::Outcome::Records
                    : noSuchName ? DnsAnswer::Outcome::NoSuchName
                                 : DnsAnswer::Outcome::NoData;
    return answer;
}

bool IsTruncated(std::span<const unsigned char> message)
{
    return message.size() > FlagsAt && (message[FlagsAt] & TruncatedBit) != 0;
}

DnsAnswer AnswerFromAres(const DnsQuestion& question, int status, std::span<const unsigned char> message)
{
    switch (status) {
    case ARES_SUCCESS:
        return ReadRecords(question, message);
    case ARES_ENODATA:
    case ARES_ENOTFOUND:
        // The message may still hold the aliases that led nowhere.
        if (!message.empty()) {
            return ReadRecords(question, message, status == ARES_ENOTFOUND);
        }
        {
            DnsAnswer answer;
            answer.Result = status == ARES_ENOTFOUND ? DnsAnswer::Outcome::NoSuchName : DnsAnswer::Outcome::NoData;
            return answer;
        }
    case ARES_ETIMEOUT:
    case ARES_ECANCELLED:
        return DnsAnswer::Failed(NoAnswerReason::TimedOut);
    case ARES_ESERVFAIL:
        return DnsAnswer::Failed(NoAnswerReason::ServerFailure);
    case ARES_EREFUSED:
        return DnsAnswer::Failed(NoAnswerReason::Refused);
    case ARES_ENOTIMP:
        return DnsAnswer::Failed(NoAnswerReason::NotImplemented);
    case ARES_EFORMERR:
    case ARES_EBADRESP:
        return DnsAnswer::Failed(NoAnswerReason::Unreadable, ares_strerror(status));
    case ARES_ECONNREFUSED:
        return DnsAnswer::Failed(NoAnswerReason::ConnectionRefused);
    case ARES_EBADNAME:
        return DnsAnswer::Failed(NoAnswerReason::InvalidName);
    default:
        break;
    }
    return DnsAnswer::Failed(NoAnswerReason::ResolverFailed, ares_strerror(status));
}

DnsAnswer SaidOverTcp(DnsAnswer answer)
{
    if (answer.Failure.Reason == NoAnswerReason::ConnectionRefused) {
        answer.Failure.Reason = NoAnswerReason::TcpRefused;
    } else if (answer.Failure.Reason == NoAnswerReason::TimedOut) {
        answer.Failure.Reason = NoAnswerReason::TcpTimedOut;
    }
    return answer;
}

}  // namespace bootwell
