// Everything of ours that reads what DNS answers, and what an administrator
// types for --dns-server, on any input: the text as an SPF record, a DMARC
// record, an address and a server; the bytes as a DNS message of each
// record type the check asks for. Readers stop at what they refuse and
// never read past the input; what they accept they can write back and
// read again the same; SPF evaluation ends within its limits however its
// includes loop; whatever is shown or put in a zone line is printable.

#include "fuzz/Require.h"
#include "probe/dns/AnswerBook.h"
#include "probe/dns/AresAnswer.h"
#include "probe/dns/DmarcRecord.h"
#include "probe/dns/DnsName.h"
#include "probe/dns/DnsServerAddress.h"
#include "probe/dns/IpAddress.h"
#include "probe/dns/SpfCheck.h"
#include "probe/dns/SpfRecord.h"
#include "probe/dns/ZoneRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bootwell::fuzz {
namespace {

// Rounds of answers an evaluation may need: a look-up a round at most,
// within RFC 7208's ten, their MX names' addresses, and a few to spare.
constexpr int MostRounds = 64;

bool Printable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

void CheckAddress(std::string_view text)
{
    const auto address = IpAddress::Parse(text);
    if (!address) {
        return;
    }
    const std::string written = address->Text();
    Require(IpAddress::Parse(written) == address, "an address reads back as written");
    Require(written.find_first_not_of("0123456789abcdef:.") == std::string::npos, "an address is written plainly");
    Require(IsDnsName(address->ReverseName()), "a reverse name is a name");
}

void CheckServer(std::string_view text)
{
    const ParsedDnsServer parsed = DnsServerAddress::Parse(text);
    Require(parsed.Server.has_value() == parsed.Error.empty(), "a server or a reason, never both");
    if (parsed.Server) {
        const ParsedDnsServer again = DnsServerAddress::Parse(parsed.Server->Text());
        Require(again.Server == parsed.Server, "a server reads back as written");
    }
}

// The record as every domain's answer, so that includes and redirects
// come back to it; every name has an address and an MX.
DnsAnswer AnswerFor(const DnsQuestion& question, std::string_view record)
{
    DnsAnswer answer;
    answer.Result = DnsAnswer::Outcome::Records;
    switch (question.Type) {
    case RecordType::Txt:
        answer.Texts.emplace_back(record);
        break;
    case RecordType::Mx:
        answer.Exchanges.push_back({10, "mail.example.com"});
        break;
    case RecordType::A:
        answer.Addresses.push_back(*IpAddress::Parse("192.0.2.9"));
        break;
    case RecordType::Aaaa:
    case RecordType::Ptr:
        answer.Result = DnsAnswer::Outcome::NoData;
        break;
    }
    return answer;
}

void CheckSpf(std::string_view text)
{
    const SpfRecord::Parsed parsed = SpfRecord::Parse(text);
    Require(!parsed.Record || (parsed.BadTerm.empty() && !parsed.Duplicate), "a record names no bad term");
    Require(!parsed.Record || SpfRecord::IsSpf(text), "only an SPF record reads as one");
    if (!parsed.Record) {
        return;
    }
    AnswerBook book;
    for (const auto& address : {std::optional(*IpAddress::Parse("192.0.2.2")), std::optional<IpAddress>()}) {
        std::optional<SpfOutcome> outcome;
        for (int round = 0; round < MostRounds && !outcome; ++round) {
            outcome = CheckSpfHost("example.com", address, book);
            for (const DnsQuestion& question : book.TakeNeeded()) {
                book.Add(question, AnswerFor(question, text));
            }
        }
        Require(outcome.has_value(), "check_host() ends within its limits");
    }
}

void CheckDmarc(std::string_view text)
{
    const auto record = DmarcRecord::Parse(text);
    Require(record.has_value() == DmarcRecord::IsDmarc(text), "only a DMARC record reads as one");
    if (record) {
        const std::string& policy = record->Policy;
        Require(policy.empty() || policy == "none" || policy == "quarantine" || policy == "reject",
                "a policy is one of three");
    }
}

void CheckMessage(std::string_view bytes)
{
    const std::span message(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    for (const RecordType type : {RecordType::A, RecordType::Aaaa, RecordType::Mx, RecordType::Txt, RecordType::Ptr}) {
        const DnsAnswer answer = ReadRecords(type, message);
        for (const MxRecord& mx : answer.Exchanges) {
            Require(mx.Exchange.empty() || IsDnsName(mx.Exchange), "an exchange is a name");
        }
        if (type == RecordType::Ptr) {
            Require(std::all_of(answer.Texts.begin(), answer.Texts.end(), IsDnsName), "a reverse name is a name");
        }
        for (const std::string& text : answer.Texts) {
            Require(Printable(EscapedText(text)), "a text is shown printable");
            Require(Printable(ZoneRecord::QuotedText(text)), "a text goes in a zone line printable");
        }
    }
}

}  // namespace
}  // namespace bootwell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace bootwell::fuzz;

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckAddress(input);
    CheckServer(input);
    CheckSpf(input);
    CheckDmarc(input);
    CheckMessage(input);
    return 0;
}
