/*
 * Parses a DNS query message and builds the zone's answer to it in wire format. ReadQuery checks
 * the header and walks the question's labels, keeping the raw question bytes. Answer first follows
 * CNAME links from the asked name, then collects the records of the chain's end and chooses the
 * response code. It then writes the header, the repeated question and each record, using the
 * anonymous helpers. All 16- and 32-bit fields are written big-endian.
 */
#include "tools/loopback/DnsZone.h"

#include "SocketApi.h"
#include "domain/DomainName.h"

#include <algorithm>
#include <array>

namespace bootwell {

namespace {

// The fixed DNS header: id, flags and four section counts of two bytes each.
constexpr std::size_t HeaderSize = 12;
constexpr std::size_t MaxLabel = 63;
constexpr std::size_t MaxString = 255;
constexpr uint16_t InternetClass = 1;
constexpr uint32_t TimeToLive = 300;
// More aliases than a server follows.
constexpr int MostAliases = 8;
// QR (an answer), AA (from the zone itself), RA (recursion offered).
constexpr uint16_t AnswerFlags = 0x8000 | 0x0400 | 0x0080;
// What the answer keeps of the query's flags: its opcode and RD.
constexpr uint16_t KeptFlags = 0x7800 | 0x0100;
constexpr uint16_t Truncated = 0x0200;

// Big-endian: 0x1234 becomes the bytes 0x12, 0x34.
void Put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xff);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, static_cast<uint16_t>(value >> 16));
    Put16(out, static_cast<uint16_t>(value & 0xffff));
}

// The caller keeps `at + 1` inside `in`.
uint16_t Get16(std::string_view in, std::size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(in[at]) << 8 | static_cast<unsigned char>(in[at + 1]));
}

// Length-prefixed labels ending in a zero byte: "mail.example.com." becomes 4 mail 7 example 3 com
// 0. The trailing dot is dropped first, so "" and "." both give the single zero byte of the root.
std::string EncodedName(std::string_view name)
{
    std::string out;
    name = name.substr(0, name.size() - (!name.empty() && name.back() == '.' ? 1 : 0));
    while (!name.empty()) {
        const std::string_view label = name.substr(0, std::min(name.find('.'), MaxLabel));
        out += static_cast<char>(label.size());
        out += label;
        name.remove_prefix(std::min(name.size(), label.size() + 1));
    }
    return out + '\0';
}

std::string AddressData(int family, const std::string& text)
{
    std::array<char, 16> bytes{};
    ::inet_pton(family, text.c_str(), bytes.data());
    // Only the first 4 bytes are taken for AF_INET; an AAAA record takes all 16.
    return std::string(bytes.data(), family == AF_INET ? 4 : 16);
}

std::string RecordData(const DnsZone::Record& record)
{
    switch (record.RecordType) {
    case DnsZone::A:
        return AddressData(AF_INET, record.Data);
    case DnsZone::Aaaa:
        return AddressData(AF_INET6, record.Data);
    // "10 mail.example.com" becomes a 16-bit preference of 10 followed by the encoded name.
    case DnsZone::Mx: {
        const std::size_t space = record.Data.find(' ');
        std::string data;
        Put16(data, static_cast<uint16_t>(std::stoi(record.Data.substr(0, space))));
        return data + EncodedName(record.Data.substr(space + 1));
    }
    case DnsZone::Ptr:
    case DnsZone::Cname:
        return EncodedName(record.Data);
    case DnsZone::Txt:
        break;
    }
    std::vector<std::string> strings = record.Strings;
    // With no Strings given, Data is cut into 255-byte pieces, so 300 bytes send as 255 then 45.
    // The do-while makes empty Data send one zero-length string.
    if (strings.empty()) {
        std::string_view text = record.Data;
        do {
            strings.emplace_back(text.substr(0, MaxString));
            text.remove_prefix(strings.back().size());
        } while (!text.empty());
    }
    std::string data;
    for (const std::string& piece : strings) {
        data += static_cast<char>(piece.size());
        data += piece;
    }
    return data;
}

}  // namespace

std::optional<DnsZone::Query> DnsZone::ReadQuery(std::string_view message)
{
    // Exactly one question (QDCOUNT, at offset 4) is accepted.
    if (message.size() < HeaderSize || Get16(message, 4) != 1) {
        return std::nullopt;
    }
    Query query;
    query.Id = Get16(message, 0);
    query.Flags = Get16(message, 2);
    std::size_t at = HeaderSize;
    while (at < message.size() && message[at] != '\0') {
        const auto length = static_cast<unsigned char>(message[at]);
        // A length over 63 also turns away compression pointers, which a question does not carry
        // here.
        if (length > MaxLabel || at + 1 + length > message.size()) {
            return std::nullopt;
        }
        query.Name += (query.Name.empty() ? "" : ".") + std::string(message.substr(at + 1, length));
        at += 1 + length;
    }
    // Room is needed for the terminating zero byte plus 2 bytes of type and 2 of class.
    if (at + 5 > message.size()) {
        return std::nullopt;
    }
    query.QueryType = Get16(message, at + 1);
    // For "a.b" the name takes 5 bytes and `at` stops at 16, so the question is the 9 bytes from
    // 12: name, type and class.
    query.Question = message.substr(HeaderSize, at + 5 - HeaderSize);
    return query;
}

std::string DnsZone::Answer(const Query& query, std::optional<Rcode> rcode, bool truncated) const
{
    std::string name = FoldedDnsName(query.Name);
    std::vector<const Record*> found;
    // A CNAME query looks up the CNAME record itself, so no alias is followed for it.
    const auto alias = [&]() -> const Record* {
        for (const Record& record : records_) {
            if (record.RecordType == Cname && query.QueryType != Cname && FoldedDnsName(record.Name) == name) {
                return &record;
            }
        }
        return nullptr;
    };
    // A chain of CNAMEs that loops stops after 8 links instead of running forever.
    for (int links = 0; links < MostAliases; ++links) {
        const Record* cname = alias();
        if (cname == nullptr) {
            break;
        }
        found.push_back(cname);
        name = FoldedDnsName(cname->Data);
    }
    bool nameKnown = false;
    for (const Record& record : records_) {
        if (FoldedDnsName(record.Name) == name) {
            nameKnown = true;
            if (record.RecordType == query.QueryType) {
                found.push_back(&record);
            }
        }
    }
    // NXDOMAIN speaks of the chain's end: the aliases still come with it.
    if (!rcode && !nameKnown) {
        rcode = Rcode::NoSuchName;
    }
    // Any other code, or truncation, sends the header and question with no records.
    if ((rcode && *rcode != Rcode::NoSuchName) || truncated) {
        found.clear();
    }
    std::string out;
    Put16(out, query.Id);
    // With RD in the query and NXDOMAIN: 0x8000|0x0400|0x0080|0x0100|3 gives 0x8583.
    Put16(out, static_cast<uint16_t>(AnswerFlags | (query.Flags & KeptFlags) | (truncated ? Truncated : 0) |
                                     static_cast<uint16_t>(rcode.value_or(Rcode::NoError))));
    // QDCOUNT 1, ANCOUNT the records found, and no authority or additional records.
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(found.size()));
    Put16(out, 0);
    Put16(out, 0);
    out += query.Question;
    for (const Record* record : found) {
        const std::string data = RecordData(*record);
        // Each record carries its own name uncompressed, so an alias record names the alias, not
        // the asked name.
        out += EncodedName(record->Name);
        Put16(out, record->RecordType);
        Put16(out, InternetClass);
        Put32(out, TimeToLive);
        Put16(out, static_cast<uint16_t>(data.size()));
        out += data;
    }
    return out;
}

}  // namespace bootwell
