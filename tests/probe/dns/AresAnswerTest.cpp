// The reader of DNS messages on messages made byte by byte: what it takes
// from an answer section, and what makes a message no answer at all.
#include "probe/dns/AresAnswer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bootwell {
namespace {

// Raw DNS type and class codes for records that RecordType does not name: CNAME and DNAME types,
// and the Internet and Chaos classes.
constexpr uint16_t Cname = 5;
constexpr uint16_t Dname = 39;
constexpr uint16_t Internet = 1;
constexpr uint16_t Chaos = 3;

// One answer-section record as the test builder writes it. Data is the raw RDATA, already encoded
// by Name or Text where needed, and Class defaults to Internet.
struct Resource {
    std::string Owner;
    uint16_t Type;
    std::string Data;
    uint16_t Class = Internet;
};

// Appends value as two bytes, high byte first, as DNS writes every 16-bit field; bits above the
// low sixteen are dropped.
void Put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value >> 8 & 0xff);
    out += static_cast<char>(value & 0xff);
}

// Encodes a dotted name as length-prefixed labels ending in a zero byte, with no compression. For
// example, "a.bc" gives \x01 a \x02 b c \x00. A trailing dot adds no empty label, and "" gives the
// single zero byte of the root.
std::string Name(std::string_view name)
{
    std::string out;
    while (!name.empty()) {
        const std::string_view label = name.substr(0, name.find('.'));
        out += static_cast<char>(label.size());
        out += label;
        // The min keeps the last label, which has no dot after it, from removing past the end: for
        // "bc", find gives npos, the label is "bc", and remove_prefix(2) empties the name.
        name.remove_prefix(std::min(name.size(), label.size() + 1));
    }
    return out + '\0';
}

// One character-string: a length byte followed by the bytes. A TXT record's RDATA is one or more
// of these placed side by side.
std::string Text(std::string_view text) { return static_cast<char>(text.size()) + std::string(text); }

// A response to the question with these answers, nothing compressed.
std::vector<unsigned char> Message(const DnsQuestion& question, const std::vector<Resource>& answers)
{
    // The header is six 16-bit words: id, flags of a plain response, one question, the answer
    // count, and zero authority and additional records. The question always asks in class
    // Internet.
    std::string out;
    Put16(out, 0x1234);
    Put16(out, 0x8180);
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(answers.size()));
    Put16(out, 0);
    Put16(out, 0);
    out += Name(question.Name);
    Put16(out, static_cast<unsigned>(question.Type));
    Put16(out, Internet);
    for (const Resource& answer : answers) {
        out += Name(answer.Owner);
        Put16(out, answer.Type);
        Put16(out, answer.Class);
        // The TTL is four zero bytes; the reader under test is never shown a TTL.
        out += std::string(4, '\0');
        Put16(out, static_cast<unsigned>(answer.Data.size()));
        out += answer.Data;
    }
    return {out.begin(), out.end()};
}

// Every test question is asked for example.com, so each answer's owner is compared against that
// name.
DnsAnswer Read(RecordType type, const std::vector<Resource>& answers)
{
    const DnsQuestion question = DnsQuestion::For("example.com", type);
    return ReadRecords(question, Message(question, answers));
}

// A TXT record made of two strings, which the reader must join into "v=spf1 -all" in Texts while
// keeping them apart in Strings.
const Resource Spf{"example.com", static_cast<uint16_t>(RecordType::Txt), Text("v=spf1 ") + Text("-all")};

TEST(AresAnswer, TakesTheRecordsOfTheNameAskedForOrOfItsChainsEnd)
{
    // A record of another class under the same name sits beside the TXT. It adds nothing to Texts
    // and does not make the message another name's answer.
    const DnsAnswer own = Read(RecordType::Txt, {Spf, {"example.com", Chaos, "x", Chaos}});
    EXPECT_EQ(own.Texts, std::vector<std::string>{"v=spf1 -all"});
    EXPECT_EQ(own.Strings, (std::vector<std::vector<std::string>>{{"v=spf1 ", "-all"}}));

    // The records come in reverse order, and the owner and the targets differ in letter case from
    // the question. The reader still follows example.com to a.example.net to b.example.net, and
    // reports the chain in lower case.
    const DnsAnswer aliased = Read(RecordType::Txt, {
                                                        {"b.example.net", 16, Text("v=spf1 mx -all")},
                                                        {"a.example.net", Cname, Name("B.example.net")},
                                                        {"Example.COM", Cname, Name("a.example.net")},
                                                    });
    EXPECT_EQ(aliased.Chain, (std::vector<std::string>{"a.example.net", "b.example.net"}));
    EXPECT_EQ(aliased.Texts, std::vector<std::string>{"v=spf1 mx -all"});

    // A DNAME stands above the alias it makes: it is no other name's record.
    const DnsAnswer renamed = Read(RecordType::Txt, {
                                                        {"com", Dname, Name("example.net")},
                                                        {"example.com", Cname, Name("example.example.net")},
                                                        {"example.example.net", 16, Text("v=spf1 -all")},
                                                    });
    EXPECT_EQ(renamed.Result, DnsAnswer::Outcome::Records);
}

// Each case puts a record into the message that the question does not lead to. The whole message
// is then rejected with OtherName rather than having the right records picked out of it.
TEST(AresAnswer, AMessageThatHoldsAnotherNamesRecordsIsNoAnswer)
{
    const struct {
        std::string what;
        std::vector<Resource> answers;
    } cases[] = {
        {"only another name's", {{"other.example", 16, Text("v=spf1 +all")}}},
        {"another name's beside the right one", {Spf, {"other.example", 16, Text("v=spf1 +all")}}},
        {"another name's address beside it", {Spf, {"other.example", 1, std::string(4, '\1')}}},
        {"records beside an alias", {Spf, {"example.com", Cname, Name("a.example.net")}}},
        {"an alias of another name", {Spf, {"other.example", Cname, Name("example.com")}}},
    };
    // Among the cases, a TXT beside a CNAME at the same owner is also OtherName, and so is a CNAME
    // that points at example.com from elsewhere.
    for (const auto& c : cases) {
        const DnsAnswer answer = Read(RecordType::Txt, c.answers);
        EXPECT_EQ(answer.Result, DnsAnswer::Outcome::NoAnswer) << c.what;
        EXPECT_EQ(answer.Failure.Reason, NoAnswerReason::OtherName) << c.what;
    }
}

// A message cut short is no answer whatever it holds (RFC 2181 section 9),
// and how TCP ended after one over UDP is said as what it was.
TEST(AresAnswer, AnAnswerCutShortIsNoAnswerAndTcpSaysWhyItGotNone)
{
    // Truncation wins over content: with or without a record, and whatever the third ReadRecords
    // argument says about the name not existing, a message with the TC bit set reads as Truncated.
    const DnsQuestion question = DnsQuestion::For("example.com", RecordType::Txt);
    for (const bool withRecord : {false, true}) {
        std::vector<unsigned char> cut = Message(question, withRecord ? std::vector{Spf} : std::vector<Resource>{});
        // Byte 2 is the high byte of the flags word, and 0x02 in it is the TC bit that IsTruncated
        // looks for.
        cut[2] |= 0x02;
        EXPECT_TRUE(IsTruncated(cut));
        for (const bool noSuchName : {false, true}) {
            EXPECT_EQ(ReadRecords(question, cut, noSuchName).Failure.Reason, NoAnswerReason::Truncated);
        }
    }
    EXPECT_FALSE(IsTruncated(Message(question, {Spf})));
    // SaidOverTcp renames only the transport failures, ConnectionRefused and TimedOut, to their
    // TCP forms. Other reasons and answers that hold records pass through unchanged, as the last
    // two checks show.
    EXPECT_EQ(SaidOverTcp(DnsAnswer::Failed(NoAnswerReason::ConnectionRefused)).Failure.Reason,
              NoAnswerReason::TcpRefused);
    EXPECT_EQ(SaidOverTcp(DnsAnswer::Failed(NoAnswerReason::TimedOut)).Failure.Reason, NoAnswerReason::TcpTimedOut);
    EXPECT_EQ(SaidOverTcp(DnsAnswer::Failed(NoAnswerReason::Truncated)).Failure.Reason, NoAnswerReason::Truncated);
    EXPECT_EQ(SaidOverTcp(Read(RecordType::Txt, {Spf})).Texts, std::vector<std::string>{"v=spf1 -all"});
}

// Malformed RDATA, names that are no host names, and alias loops all end as Unreadable rather than
// as NoData or NoSuchName.
TEST(AresAnswer, WhatCannotBeReadIsNoAnswer)
{
    const struct {
        std::string what;
        RecordType type;
        std::vector<Resource> answers;
    } cases[] = {
        {"an address of five bytes", RecordType::A, {{"example.com", 1, std::string(5, '\1')}}},
        {"a string longer than its record", RecordType::Txt, {{"example.com", 16, "\x09short"}}},
        {"an exchange named by no host name", RecordType::Mx, {{"example.com", 15, "\x00\x0a" + Name("a b.example")}}},
        {"an alias to no name", RecordType::Txt, {{"example.com", Cname, Name("a\"b.example")}}},
        {"aliases in a loop",
         RecordType::Txt,
         {{"example.com", Cname, Name("a.example.net")}, {"a.example.net", Cname, Name("example.com")}}},
    };
    for (const auto& c : cases) {
        const DnsAnswer answer = Read(c.type, c.answers);
        EXPECT_EQ(answer.Failure.Reason, NoAnswerReason::Unreadable) << c.what;
    }
    std::vector<unsigned char> cut = Message(DnsQuestion::For("example.com", RecordType::Txt), {Spf});
    // Dropping the last three bytes leaves the record shorter than its RDLENGTH. The TC bit is not
    // set, so this is Unreadable rather than Truncated.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(ReadRecords(DnsQuestion::For("example.com", RecordType::Txt), cut).Failure.Reason,
              NoAnswerReason::Unreadable);
}

}  // namespace
}  // namespace bootwell
