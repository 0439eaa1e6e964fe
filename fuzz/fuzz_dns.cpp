// Everything of ours that reads what DNS answers, and what an administrator
// types for --dns-server and --domain, on any input: the text as an SPF
// record, a DMARC record, an address, a server, a mail domain (which DNS
// must then read as the same name) and a domain's organisational domain; the
// bytes as a DNS message of each record type the check asks for, CNAME
// chains and answers for other names among them; and the whole check over
// a server that answers every TXT question with the text. Readers stop at
// what they refuse and never read past the input; what they accept they
// can write back and read again the same; SPF evaluation ends within its
// limits however its includes loop; a record put right keeps what it held
// and reads as valid; whatever is shown or put in a zone line is printable.

#include "domain/DomainName.h"
#include "fuzz/Require.h"
#include "net/IpAddress.h"
#include "probe/dns/AnswerBook.h"
#include "probe/dns/AresAnswer.h"
#include "probe/dns/DmarcRecord.h"
#include "probe/dns/DnsCheck.h"
#include "probe/dns/DnsServerAddress.h"
#include "probe/dns/OrganisationalDomain.h"
#include "probe/dns/SpfCheck.h"
#include "probe/dns/SpfRecord.h"
#include "probe/dns/SpfRepair.h"
#include "probe/dns/ZoneRecord.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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
    if (!record) {
        return;
    }
    const std::string& policy = record->Policy;
    Require(policy.empty() || policy == "none" || policy == "quarantine" || policy == "reject",
            "a policy is one of three");
    const auto mended = DmarcRecord::Parse(record->WithPolicy("quarantine"));
    Require(mended && mended->Policy == "quarantine" && mended->Valid(), "a record put right has the policy set");
    for (const DmarcRecord::Tag& tag : record->Tags) {
        const bool policyTag = EqualsIgnoringAsciiCase(tag.Name, "p") || EqualsIgnoringAsciiCase(tag.Name, "sp");
        const bool kept = std::any_of(mended->Tags.begin(), mended->Tags.end(), [&](const DmarcRecord::Tag& other) {
            return other.Name == tag.Name && other.Value == tag.Value;
        });
        Require(kept || policyTag, "a record put right keeps every other tag");
    }
}

void CheckOrganisationalDomain(std::string_view text)
{
    const auto organisational = OrganisationalDomain(text);
    if (!organisational || !IsDnsName(text)) {
        return;
    }
    const std::string folded = FoldedDnsName(text);
    Require(folded == *organisational || folded.ends_with("." + *organisational),
            "the organisational domain is the name or one above it");
}

void CheckTypedDomain(std::string_view text)
{
    const std::variant<DomainName, DomainRule> typed = DomainName::FromTyped(text);
    const DomainName* name = std::get_if<DomainName>(&typed);
    if (name == nullptr) {
        return;
    }
    Require(name->Ascii().size() <= DomainName::MailDomainLimit, "a mail domain fits the record");
    Require(DomainName::FromDns(name->Ascii()) == *name, "DNS reads a mail domain as the same name");
    Require(!name->Display().empty(), "a mail domain can be shown");
}

// A server that answers every TXT question with the text, and everything
// else as a small domain would.
class TextServer final : public DnsResolver {
public:
    explicit TextServer(std::string_view text) : text_(text) {}

    void Ask(const DnsQuestion& question) override
    {
        if (++asked_ <= MostQuestions) {
            replies_.push_back({question, AnswerFor(question, text_)});
        }
    }
    bool Waiting() const override { return !replies_.empty(); }
    std::vector<DnsReply> Wait(Clock::time_point) override { return std::exchange(replies_, {}); }
    std::string Server() const override { return "192.0.2.53"; }

private:
    // More than any check needs: a flood of questions is a finding.
    static constexpr int MostQuestions = 2000;

    std::string text_;
    std::vector<DnsReply> replies_;
    int asked_ = 0;
};

void CheckWholeCheck(std::string_view text)
{
    if (!SpfRecord::IsSpf(text) && !DmarcRecord::IsDmarc(text)) {
        return;
    }
    ThisMachine machine = ThisMachine::Of("srv1", {*IpAddress::Parse("192.0.2.2"), *IpAddress::Parse("2001:db8::2")});
    TextServer server(text);
    const DnsFindings findings =
        DnsCheck::Run("example.com", machine, server, DnsResolver::Clock::now() + std::chrono::hours(1));
    for (const PublishStep& step : findings.Publish) {
        Require(Printable(step.Record.Line()), "a zone line is printable");
    }
    if (findings.Spf.Found == SpfFinding::Kind::Evaluated || findings.Spf.Found == SpfFinding::Kind::BadRecord) {
        AnswerBook book;
        const auto repair = SpfRepair::For(findings.Spf, "example.com", machine, book);
        if (repair && repair->Record) {
            Require(SpfRecord::Parse(*repair->Record).Record.has_value(), "a record put right reads as valid");
        }
    }
}

void CheckMessage(std::string_view bytes)
{
    const std::span message(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    for (const RecordType type : {RecordType::A, RecordType::Aaaa, RecordType::Mx, RecordType::Txt, RecordType::Ptr}) {
        const DnsAnswer answer = ReadRecords(DnsQuestion::For("example.com", type), message, bytes.size() % 2 == 1);
        Require(std::all_of(answer.Chain.begin(), answer.Chain.end(), IsAliasTarget), "an alias leads to a name");
        Require(answer.Chain.size() <= bytes.size(), "a chain is no longer than the message");
        if (type == RecordType::Txt && answer.Answered()) {
            Require(answer.Strings.size() == answer.Texts.size(), "every text has its strings");
            for (std::size_t i = 0; i < answer.Texts.size(); ++i) {
                std::string joined;
                for (const std::string& piece : answer.Strings[i]) {
                    Require(piece.size() <= 255, "a string is at most 255 bytes");
                    joined += piece;
                }
                Require(joined == answer.Texts[i], "a text is its strings joined");
                Require(Printable(ZoneRecord::QuotedStrings(answer.Strings[i])), "strings go in a zone line printable");
            }
        }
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
    CheckOrganisationalDomain(input);
    CheckTypedDomain(input);
    CheckMessage(input);
    CheckWholeCheck(input);
    return 0;
}
