#include "probe/dns/AresAnswer.h"

#include "probe/dns/DnsName.h"

#include "SocketApi.h"

#include <ares.h>

#include <climits>
#include <memory>

namespace bootwell {

namespace {

struct HostentFree {
    void operator()(hostent* host) const { ares_free_hostent(host); }
};
using Hostent = std::unique_ptr<hostent, HostentFree>;

struct DataFree {
    void operator()(void* data) const { ares_free_data(data); }
};

DnsAnswer WithRecords() { return DnsAnswer{DnsAnswer::Outcome::Records, {}, {}, {}, {}}; }

DnsAnswer NoData()
{
    DnsAnswer answer;
    answer.Result = DnsAnswer::Outcome::NoData;
    return answer;
}

// What a parser's status means for the answer it was to fill.
DnsAnswer Unparsed(int status)
{
    if (status == ARES_ENODATA) {
        return NoData();
    }
    return DnsAnswer::Failed(NoAnswerReason::Unreadable, ares_strerror(status));
}

DnsAnswer ReadAddresses(const unsigned char* data, int length, RecordType type)
{
    hostent* parsed = nullptr;
    const int status = type == RecordType::A ? ares_parse_a_reply(data, length, &parsed, nullptr, nullptr)
                                             : ares_parse_aaaa_reply(data, length, &parsed, nullptr, nullptr);
    const Hostent host(parsed);
    if (status != ARES_SUCCESS) {
        return Unparsed(status);
    }
    DnsAnswer answer = WithRecords();
    for (char** entry = host->h_addr_list; entry != nullptr && *entry != nullptr; ++entry) {
        const auto bytes = reinterpret_cast<const uint8_t*>(*entry);
        if (const auto address = IpAddress::FromBytes({bytes, static_cast<std::size_t>(host->h_length)})) {
            answer.Addresses.push_back(*address);
        }
    }
    return answer.Addresses.empty() ? NoData() : answer;
}

DnsAnswer ReadExchanges(const unsigned char* data, int length)
{
    ares_mx_reply* parsed = nullptr;
    const int status = ares_parse_mx_reply(data, length, &parsed);
    const std::unique_ptr<void, DataFree> list(parsed);
    if (status != ARES_SUCCESS) {
        return Unparsed(status);
    }
    DnsAnswer answer = WithRecords();
    for (const ares_mx_reply* mx = parsed; mx != nullptr; mx = mx->next) {
        const std::string exchange = mx->host != nullptr ? mx->host : "";
        // The root, as a null MX names it, is the one name that is no host name.
        if (!exchange.empty() && exchange != "." && !IsDnsName(exchange)) {
            return DnsAnswer::Failed(NoAnswerReason::Unreadable, "an MX record names no host");
        }
        answer.Exchanges.push_back({mx->priority, exchange == "." ? "" : FoldedDnsName(exchange)});
    }
    return answer;
}

DnsAnswer ReadTexts(const unsigned char* data, int length)
{
    ares_txt_ext* parsed = nullptr;
    const int status = ares_parse_txt_reply_ext(data, length, &parsed);
    const std::unique_ptr<void, DataFree> list(parsed);
    if (status != ARES_SUCCESS) {
        return Unparsed(status);
    }
    DnsAnswer answer = WithRecords();
    // A record longer than 255 bytes comes as several strings, which SPF
    // and DMARC read joined without a gap.
    for (const ares_txt_ext* piece = parsed; piece != nullptr; piece = piece->next) {
        if (piece->record_start != 0 || answer.Texts.empty()) {
            answer.Texts.emplace_back();
        }
        answer.Texts.back().append(reinterpret_cast<const char*>(piece->txt), piece->length);
    }
    return answer;
}

DnsAnswer ReadNames(const unsigned char* data, int length)
{
    // The parser copies an address into what it returns; which one does
    // not matter here.
    const unsigned char anyAddress[4] = {};
    hostent* parsed = nullptr;
    const int status = ares_parse_ptr_reply(data, length, anyAddress, sizeof anyAddress, AF_INET, &parsed);
    const Hostent host(parsed);
    if (status != ARES_SUCCESS) {
        return Unparsed(status);
    }
    DnsAnswer answer = WithRecords();
    // Every PTR record is among the aliases; the name is only the last one.
    for (char** alias = host->h_aliases; alias != nullptr && *alias != nullptr; ++alias) {
        answer.Texts.push_back(*alias);
    }
    if (answer.Texts.empty() && host->h_name != nullptr) {
        answer.Texts.push_back(host->h_name);
    }
    for (std::string& name : answer.Texts) {
        if (!IsDnsName(name)) {
            return DnsAnswer::Failed(NoAnswerReason::Unreadable, "a PTR record names no host");
        }
        name = FoldedDnsName(name);
    }
    return answer.Texts.empty() ? NoData() : answer;
}

}  // namespace

DnsAnswer ReadRecords(RecordType type, std::span<const unsigned char> message)
{
    if (message.empty() || message.size() > INT_MAX) {
        return DnsAnswer::Failed(NoAnswerReason::Unreadable, "an empty answer");
    }
    const unsigned char* data = message.data();
    const int length = static_cast<int>(message.size());
    switch (type) {
    case RecordType::A:
    case RecordType::Aaaa:
        return ReadAddresses(data, length, type);
    case RecordType::Mx:
        return ReadExchanges(data, length);
    case RecordType::Txt:
        return ReadTexts(data, length);
    case RecordType::Ptr:
        break;
    }
    return ReadNames(data, length);
}

DnsAnswer AnswerFromAres(RecordType type, int status, std::span<const unsigned char> message)
{
    switch (status) {
    case ARES_SUCCESS:
        return ReadRecords(type, message);
    case ARES_ENODATA:
        return NoData();
    case ARES_ENOTFOUND: {
        DnsAnswer answer;
        answer.Result = DnsAnswer::Outcome::NoSuchName;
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

}  // namespace bootwell
