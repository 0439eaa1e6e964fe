// The check over c-ares against the loopback DNS stub: every record type
// read off the wire, no such name told from no data, a silent server within
// the deadline, SERVFAIL and REFUSED, a truncated answer asked again over
// TCP, and a server at an IPv6 address. Every check names the stub's
// address: none asks the machine's own resolver.
#include "domain/DomainName.h"
#include "probe/dns/AresResolver.h"
#include "probe/dns/DnsCheck.h"
#include "tests/support/TableResolver.h"
#include "tools/loopback/DnsStub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::MachineAt;
using Behaviour = DnsStub::Behaviour;
using Record = DnsZone::Record;

// The domain every DnsCheck run here examines; CompleteZone and Machine are built around it.
constexpr std::string_view Domain = "example.com";
// A deadline for runs where some server stays silent, short enough to time out quickly. Enough is
// the bound on waits that should succeed, and on how long a timed-out run may take.
constexpr std::chrono::milliseconds Short{600};
constexpr std::chrono::seconds Enough{5};

// A domain whose mail comes to this machine at 192.0.2.2, with an SPF
// record that includes and redirects.
std::vector<Record> CompleteZone()
{
    // The MX leads to mail.example.com, whose A and AAAA records are both in Machine, so MX judges
    // Ok. Both public addresses also have PTR records naming mail.example.com.
    return {
        {"example.com", DnsZone::Mx, "10 mail.example.com"},
        {"mail.example.com", DnsZone::A, "192.0.2.2"},
        {"mail.example.com", DnsZone::Aaaa, "2001:db8::2"},
        {"example.com", DnsZone::Txt, "v=spf1 include:_spf.example.net redirect=_spf.example.org"},
        {"example.com", DnsZone::Txt, "google-site-verification=abc"},
        {"_spf.example.net", DnsZone::Txt, "v=spf1 ip4:198.51.100.0/24 -all"},
        {"_spf.example.org", DnsZone::Txt, "v=spf1 mx:example.com -all"},
        {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=reject"},
        {"2.2.0.192.in-addr.arpa", DnsZone::Ptr, "mail.example.com"},
        {IpAddress::Parse("2001:db8::2")->ReverseName(), DnsZone::Ptr, "mail.example.com"},
    };
}

const ThisMachine Machine = MachineAt({"127.0.0.1", "192.0.2.2", "2001:db8::2", "fe80::2"});

// The parsed stub address becomes the explicit server, so every query goes to the stub and none to
// the machine's configured resolver.
std::optional<DnsServerAddress> ServerOf(const DnsStub& stub) { return DnsServerAddress::Parse(stub.Address()).Server; }

// EXPECT rather than ASSERT, so that a stub that failed to bind still logs its error and the run
// goes on to report what it got. The run is bounded by the duration within.
DnsFindings CheckAt(const DnsStub& stub, std::chrono::milliseconds within = Enough)
{
    EXPECT_TRUE(stub.Listening()) << stub.Error();
    return DnsCheck::Run(Domain, Machine, ServerOf(stub), within);
}

// Asks one question and waits for its answer.
DnsAnswer Ask(const DnsStub& stub, std::string_view name, RecordType type)
{
    // The resolver gets the first-try time-out that DnsCheck derives from Enough, the same setting
    // a full check would use.
    AresResolver resolver(ServerOf(stub), DnsCheck::FirstTry(Enough));
    resolver.Ask(DnsQuestion::For(name, type));
    std::vector<DnsReply> replies;
    // Wait may return before any reply is ready, so the loop keeps waiting while a query is
    // outstanding. It stops at the first non-empty batch.
    while (replies.empty() && resolver.Waiting()) {
        replies = resolver.Wait(DnsResolver::Clock::now() + Enough);
    }
    // One question must produce exactly one reply. If none came, a default DnsAnswer is returned
    // so that the caller's expectations fail on their own terms instead of crashing.
    EXPECT_EQ(replies.size(), 1U);
    return replies.empty() ? DnsAnswer{} : replies.front().Answer;
}

// Counts the queries the stub logged with this name, type and transport. The logged name goes
// through FoldedDnsName first; callers pass the name in lower case and the type as a DnsZone code.
std::size_t QueriesFor(const DnsStub& stub, std::string_view name, uint16_t type, bool tcp)
{
    const auto queries = stub.Queries();
    return static_cast<std::size_t>(std::count_if(queries.begin(), queries.end(), [&](const DnsStub::Query& query) {
        return FoldedDnsName(query.Name) == name && query.QueryType == type && query.Tcp == tcp;
    }));
}

// Each record type is parsed from real wire bytes served by the stub over loopback.
TEST(AresResolver, ReadsEachRecordTypeOffTheWire)
{
    const std::string longText = "v=spf1 " + std::string(600, 'x') + " -all";
    // Records are kept in the order served: two A records, MX at preference 20 before 10, and two
    // PTR names. The owner "Example.COM" and the exchange "Mail.Example.com" test letter-case
    // folding.
    DnsStub stub(DnsZone({
        {"host.example.com", DnsZone::A, "192.0.2.7"},
        {"host.example.com", DnsZone::A, "192.0.2.8"},
        {"host.example.com", DnsZone::Aaaa, "2001:db8::7"},
        {"Example.COM", DnsZone::Mx, "20 backup.example.net"},
        {"example.com", DnsZone::Mx, "10 Mail.Example.com"},
        {"long.example.com", DnsZone::Txt, longText},
        {"long.example.com", DnsZone::Txt, ""},
        {"7.2.0.192.in-addr.arpa", DnsZone::Ptr, "host.example.com"},
        {"7.2.0.192.in-addr.arpa", DnsZone::Ptr, "alias.example.com"},
    }));
    ASSERT_TRUE(stub.Listening()) << stub.Error();

    // Asked in upper case with a trailing dot, the name still matches the lower-case owner.
    const DnsAnswer a = Ask(stub, "HOST.example.com.", RecordType::A);
    EXPECT_EQ(a.Result, DnsAnswer::Outcome::Records);
    EXPECT_EQ(a.Addresses, (std::vector{*IpAddress::Parse("192.0.2.7"), *IpAddress::Parse("192.0.2.8")}));
    EXPECT_EQ(Ask(stub, "host.example.com", RecordType::Aaaa).Addresses, std::vector{*IpAddress::Parse("2001:db8::7")});

    const DnsAnswer mx = Ask(stub, "example.com", RecordType::Mx);
    // The exchanges keep the server's order, not preference order, and the names come back in
    // lower case.
    EXPECT_EQ(mx.Exchanges, (std::vector<MxRecord>{{20, "backup.example.net"}, {10, "mail.example.com"}}));

    // A text longer than 255 bytes comes as strings that are read joined;
    // the answer is over 512 bytes, so it came over TCP.
    const DnsAnswer txt = Ask(stub, "long.example.com", RecordType::Txt);
    // The 600-byte text cannot fit one character-string, so it arrives as several strings joined
    // back into longText. The empty TXT record is kept as "".
    EXPECT_EQ(txt.Texts, (std::vector<std::string>{longText, ""}));
    // An answer over 512 bytes cannot go whole over UDP, so exactly one TCP query for it must be
    // logged.
    EXPECT_EQ(QueriesFor(stub, "long.example.com", DnsZone::Txt, true), 1U);

    const DnsAnswer ptr = Ask(stub, "7.2.0.192.in-addr.arpa", RecordType::Ptr);
    EXPECT_EQ(ptr.Texts, (std::vector<std::string>{"host.example.com", "alias.example.com"}));

    // The name exists without that type, or does not exist at all.
    EXPECT_EQ(Ask(stub, "example.com", RecordType::A).Result, DnsAnswer::Outcome::NoData);
    EXPECT_EQ(Ask(stub, "nowhere.example.com", RecordType::Mx).Result, DnsAnswer::Outcome::NoSuchName);
}

// The reader follows the aliases (CNAME) from the name asked for and takes
// the records of the chain's end only: records of any name the question
// does not lead to are no answer, whatever else the message holds.
TEST(AresResolver, ReadsTheEndOfAnAliasChainAndNothingOfAnotherName)
{
    // The TXT at reports.example.org gives an empty text plus two explicit strings, so it is
    // served as two character-strings.
    DnsStub stub(DnsZone({
        {"_dmarc.example.com", DnsZone::Cname, "Dmarc.Example.NET"},
        {"dmarc.example.net", DnsZone::Cname, "reports.example.org"},
        {"reports.example.org", DnsZone::Txt, "", {"v=DMARC1; ", "p=reject"}},
        {"gone.example.com", DnsZone::Cname, "nowhere.example.org"},
        {"loop1.example.com", DnsZone::Cname, "loop2.example.com"},
        {"loop2.example.com", DnsZone::Cname, "loop1.example.com"},
        // RFC 2317: a reverse name delegated within a /24, as providers do.
        {"2.2.0.192.in-addr.arpa", DnsZone::Cname, "2.0/25.2.0.192.in-addr.arpa"},
        {"2.0/25.2.0.192.in-addr.arpa", DnsZone::Ptr, "mail.example.com"},
        {"other.example", DnsZone::Mx, "10 mx.other.example"},
        {"other.example", DnsZone::Txt, "v=spf1 +all"},
    }));
    ASSERT_TRUE(stub.Listening()) << stub.Error();

    // The chain lists each target in lower case and in order. Texts joins the strings and Strings
    // keeps them apart, as in AresAnswerTest.
    const DnsAnswer txt = Ask(stub, "_dmarc.example.com", RecordType::Txt);
    EXPECT_EQ(txt.Result, DnsAnswer::Outcome::Records);
    EXPECT_EQ(txt.Chain, (std::vector<std::string>{"dmarc.example.net", "reports.example.org"}));
    EXPECT_EQ(txt.Texts, std::vector<std::string>{"v=DMARC1; p=reject"});
    EXPECT_EQ(txt.Strings, (std::vector<std::vector<std::string>>{{"v=DMARC1; ", "p=reject"}}));

    // The RFC 2317 target contains a '/'. It is accepted as a link in the chain even though it is
    // no host name.
    const DnsAnswer ptr = Ask(stub, "2.2.0.192.in-addr.arpa", RecordType::Ptr);
    EXPECT_EQ(ptr.Texts, std::vector<std::string>{"mail.example.com"});
    EXPECT_EQ(ptr.Chain, std::vector<std::string>{"2.0/25.2.0.192.in-addr.arpa"});

    // A CNAME to a name that does not exist is NoSuchName, and the chain still records the target
    // it reached.
    const DnsAnswer gone = Ask(stub, "gone.example.com", RecordType::A);
    EXPECT_EQ(gone.Result, DnsAnswer::Outcome::NoSuchName);
    EXPECT_EQ(gone.Chain, std::vector<std::string>{"nowhere.example.org"});

    // Two names aliasing each other never reach an end, so the reader gives up with Unreadable.
    const DnsAnswer loop = Ask(stub, "loop1.example.com", RecordType::Mx);
    EXPECT_EQ(loop.Result, DnsAnswer::Outcome::NoAnswer);
    EXPECT_EQ(loop.Failure.Reason, NoAnswerReason::Unreadable);

    // From here on the stub answers every question with other.example's records. The failure
    // carries that foreign name along with the reason.
    stub.AnswerAs("other.example");
    for (const RecordType type : {RecordType::Mx, RecordType::Txt}) {
        const DnsAnswer foreign = Ask(stub, "example.com", type);
        EXPECT_EQ(foreign.Result, DnsAnswer::Outcome::NoAnswer);
        EXPECT_EQ(foreign.Failure, (DnsFailure{NoAnswerReason::OtherName, "other.example"}));
    }
    // A server that answers for another name gets no verdict believed.
    const DnsFindings findings = CheckAt(stub);
    EXPECT_FALSE(findings.Answered);
    EXPECT_EQ(findings.Failure.Reason, NoAnswerReason::OtherName);
    EXPECT_TRUE(findings.Publish.empty());
}

// Every finding is Ok, so Publish stays empty. Server echoes the stub's address string as given.
TEST(AresResolver, JudgesACompleteDomainAsOk)
{
    DnsStub stub{DnsZone(CompleteZone())};
    const DnsFindings findings = CheckAt(stub);
    EXPECT_TRUE(findings.Answered);
    EXPECT_EQ(findings.Server, stub.Address());
    EXPECT_EQ(findings.Mx.Judged, Verdict::Ok);
    EXPECT_EQ(findings.Spf.Judged, Verdict::Ok);
    ASSERT_EQ(findings.Spf.Addresses.size(), 2U);
    EXPECT_EQ(findings.Dmarc.Policy, "reject");
    ASSERT_EQ(findings.Ptr.size(), 2U);
    EXPECT_EQ(findings.Ptr[0].Judged, Verdict::Ok);
    EXPECT_EQ(findings.Ptr[1].Judged, Verdict::Ok);
    EXPECT_TRUE(findings.Publish.empty());
}

// Each case serves a zone with one fault. Every case must propose something to publish, since at
// least one finding is Missing or Wrong.
TEST(AresResolver, JudgesWhatTheStubServesWrong)
{
    const struct {
        std::string what;
        std::vector<Record> zone;
        Verdict mx;
        Verdict spf;
        Verdict dmarc;
    } cases[] = {
        {"MX to a loopback address",
         {{"example.com", DnsZone::Mx, "10 mail.example.com"},
          {"mail.example.com", DnsZone::A, "127.0.0.1"},
          {"example.com", DnsZone::Txt, "v=spf1 ip4:192.0.2.2 ip6:2001:db8::2 -all"},
          {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=none"}},
         Verdict::Wrong,
         Verdict::Ok,
         Verdict::Ok},
        {"nothing published",
         {{"example.com", DnsZone::Txt, "hello"}},
         Verdict::Missing,
         Verdict::Missing,
         Verdict::Missing},
        {"two SPF records",
         {{"example.com", DnsZone::Txt, "v=spf1 mx -all"}, {"example.com", DnsZone::Txt, "v=spf1 a -all"}},
         Verdict::Missing,
         Verdict::Wrong,
         Verdict::Missing},
        {"an SPF record past ten look-ups",
         {{"example.com", DnsZone::Txt,
           "v=spf1 a:a1.example.com a:a2.example.com include:i.example.net ip4:192.0.2.2 ip6:2001:db8::2 -all"},
          {"a1.example.com", DnsZone::A, "198.51.100.1"},
          {"a2.example.com", DnsZone::A, "198.51.100.2"},
          {"i.example.net", DnsZone::Txt, "v=spf1 mx mx mx mx mx mx mx mx ?all"},
          {"i.example.net", DnsZone::Mx, "10 mx.example.net"},
          {"mx.example.net", DnsZone::A, "198.51.100.3"}},
         Verdict::Missing,
         Verdict::Wrong,
         Verdict::Missing},
        {"an include that leaves this machine out",
         {{"example.com", DnsZone::Txt, "v=spf1 include:_spf.example.net ~all"},
          {"_spf.example.net", DnsZone::Txt, "v=spf1 ip4:198.51.100.0/24 -all"}},
         Verdict::Missing,
         Verdict::Wrong,
         Verdict::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DnsStub stub{DnsZone(c.zone)};
        const DnsFindings findings = CheckAt(stub);
        EXPECT_EQ(findings.Mx.Judged, c.mx);
        EXPECT_EQ(findings.Spf.Judged, c.spf);
        EXPECT_EQ(findings.Dmarc.Judged, c.dmarc);
        EXPECT_FALSE(findings.Publish.empty());
    }
}

// With no reply at all, the run must finish within the 600 ms deadline plus slack, well under five
// seconds, and report TimedOut.
TEST(AresResolver, ASilentServerEndsWithinTheDeadlineAfterOneRetry)
{
    DnsStub stub{DnsZone(CompleteZone())};
    stub.SetBehaviour(Behaviour::Silent);
    const auto started = DnsResolver::Clock::now();
    const DnsFindings findings = CheckAt(stub, Short);
    EXPECT_LT(DnsResolver::Clock::now() - started, Enough);
    EXPECT_FALSE(findings.Answered);
    EXPECT_EQ(findings.Failure.Reason, NoAnswerReason::TimedOut);
    EXPECT_TRUE(findings.Publish.empty());
    // Sent once, and once more when no answer came.
    EXPECT_EQ(QueriesFor(stub, "example.com", DnsZone::Mx, false), 2U);
}

// SERVFAIL and REFUSED for every name make every finding NoAnswer and leave the whole check
// unanswered with that reason.
TEST(AresResolver, AServerThatFailsOrRefusesIsNoAnswer)
{
    for (const auto& [behaviour, reason] : {std::pair{Behaviour::ServerFailure, NoAnswerReason::ServerFailure},
                                            std::pair{Behaviour::Refused, NoAnswerReason::Refused}}) {
        DnsStub stub{DnsZone(CompleteZone())};
        stub.SetBehaviour(behaviour);
        const DnsFindings findings = CheckAt(stub);
        EXPECT_FALSE(findings.Answered);
        EXPECT_EQ(findings.Failure.Reason, reason);
        EXPECT_EQ(findings.Mx.Found, MxFinding::Kind::NoAnswer);
        EXPECT_EQ(findings.Spf.Found, SpfFinding::Kind::NoAnswer);
        EXPECT_EQ(findings.Dmarc.Found, DmarcFinding::Kind::NoAnswer);
    }
}

// Only the include target is silent and only _dmarc fails. Other names answer, so the check counts
// as answered, and just the affected findings become CannotTell.
TEST(AresResolver, ANameThatGetsNoAnswerLeavesItsFindingCannotTell)
{
    DnsStub stub{DnsZone(CompleteZone())};
    stub.SetBehaviourFor("_spf.example.net", Behaviour::Silent);
    stub.SetBehaviourFor("_dmarc.example.com", Behaviour::ServerFailure);
    // The short deadline ends the wait on the silent include quickly. SPF evaluation of the first
    // address then gives TempError carrying TimedOut.
    const DnsFindings findings = CheckAt(stub, Short);
    EXPECT_TRUE(findings.Answered);
    EXPECT_EQ(findings.Mx.Judged, Verdict::Ok);
    EXPECT_EQ(findings.Spf.Judged, Verdict::CannotTell);
    ASSERT_FALSE(findings.Spf.Addresses.empty());
    EXPECT_EQ(findings.Spf.Addresses[0].Outcome.Is, SpfOutcome::Result::TempError);
    EXPECT_EQ(findings.Spf.Addresses[0].Outcome.Failure.Reason, NoAnswerReason::TimedOut);
    EXPECT_EQ(findings.Dmarc.Judged, Verdict::CannotTell);
    EXPECT_EQ(findings.Dmarc.Failure.Reason, NoAnswerReason::ServerFailure);
}

// Every UDP answer comes with TC set. The MX query is sent once over UDP and once more over TCP,
// and the TCP answer gives the Ok verdicts.
TEST(AresResolver, AsksOverTcpWhenTheUdpAnswerComesTruncated)
{
    DnsStub stub{DnsZone(CompleteZone())};
    stub.SetBehaviour(Behaviour::TruncateUdp);
    const DnsFindings findings = CheckAt(stub);
    EXPECT_TRUE(findings.Answered);
    EXPECT_EQ(findings.Mx.Judged, Verdict::Ok);
    EXPECT_EQ(findings.Spf.Judged, Verdict::Ok);
    EXPECT_EQ(findings.Dmarc.Judged, Verdict::Ok);
    EXPECT_EQ(QueriesFor(stub, "example.com", DnsZone::Mx, false), 1U);
    EXPECT_EQ(QueriesFor(stub, "example.com", DnsZone::Mx, true), 1U);
}

// An answer still cut short at the end is no answer (RFC 2181 section 9),
// never "no record": no verdict and nothing to publish comes of it, and
// the reason says whether TCP answered cut short too or was refused.
TEST(AresResolver, AnAnswerCutShortToTheEndIsNoAnswer)
{
    // Each case truncates either every name or only _dmarc. TCP either truncates too, giving
    // Truncated, or is refused, giving TcpRefused.
    const struct {
        std::string what;
        Behaviour behaviour;
        std::string truncatedName;  // "" for every name
        DnsStub::TcpPort tcp;
        NoAnswerReason reason;
    } cases[] = {
        {"truncated over TCP too", Behaviour::Truncate, "", DnsStub::TcpPort::Listening, NoAnswerReason::Truncated},
        {"truncated over UDP, TCP refused", Behaviour::TruncateUdp, "", DnsStub::TcpPort::Refusing,
         NoAnswerReason::TcpRefused},
        {"only _dmarc truncated over TCP too", Behaviour::Truncate, "_dmarc.example.com", DnsStub::TcpPort::Listening,
         NoAnswerReason::Truncated},
        {"only _dmarc truncated over UDP, TCP refused", Behaviour::TruncateUdp, "_dmarc.example.com",
         DnsStub::TcpPort::Refusing, NoAnswerReason::TcpRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing at _dmarc: a cut-off answer read as "no data" would ask
        // for a record to publish there.
        std::vector<Record> zone = CompleteZone();
        // The _dmarc records are erased, so that reading a truncated answer as NoData would show
        // up as a Missing DMARC and a record to publish.
        std::erase_if(zone, [](const Record& record) { return record.Name == "_dmarc.example.com"; });
        // The second argument false keeps the stub on IPv4; the IPv6 test passes true. The third
        // argument sets whether its TCP port listens or refuses.
        DnsStub stub(DnsZone(zone), false, c.tcp);
        if (c.truncatedName.empty()) {
            stub.SetBehaviour(c.behaviour);
        } else {
            stub.SetBehaviourFor(c.truncatedName, c.behaviour);
        }
        const DnsFindings findings = CheckAt(stub);
        // DMARC is NoAnswer with the case's reason in every case, never NoRecord.
        EXPECT_EQ(findings.Dmarc.Found, DmarcRecords::Kind::NoAnswer);
        EXPECT_EQ(findings.Dmarc.Judged, Verdict::CannotTell);
        EXPECT_EQ(findings.Dmarc.Failure.Reason, c.reason);
        if (c.truncatedName.empty()) {
            EXPECT_FALSE(findings.Answered);
            EXPECT_EQ(findings.Failure.Reason, c.reason);
        } else {
            // Every other name answers whole over UDP, TCP refused or not.
            EXPECT_TRUE(findings.Answered);
            EXPECT_EQ(findings.Mx.Judged, Verdict::Ok);
            EXPECT_EQ(findings.Spf.Judged, Verdict::Ok);
        }
        EXPECT_TRUE(findings.Publish.empty());
    }
}

// An MX exchange containing a quote and CR LF, and a PTR name containing blanks, are refused as
// Unreadable answers. They are never kept as names, and the PTR finding keeps no names.
TEST(AresResolver, NamesThatAreNoHostNamesAreUnreadableAnswersNotNames)
{
    DnsStub stub{DnsZone({
        {"example.com", DnsZone::Mx, "10 mail\"\r\nMX: forged.example.com"},
        {"2.2.0.192.in-addr.arpa", DnsZone::Ptr, "host name with blanks.example.com"},
    })};
    const DnsFindings findings = CheckAt(stub);
    EXPECT_EQ(findings.Mx.Found, MxFinding::Kind::NoAnswer);
    EXPECT_EQ(findings.Mx.Failure.Reason, NoAnswerReason::Unreadable);
    EXPECT_EQ(findings.Mx.Judged, Verdict::CannotTell);
    ASSERT_FALSE(findings.Ptr.empty());
    EXPECT_EQ(findings.Ptr[0].Found, PtrFinding::Kind::NoAnswer);
    EXPECT_EQ(findings.Ptr[0].Failure.Reason, NoAnswerReason::Unreadable);
    EXPECT_TRUE(findings.Ptr[0].Names.empty());
}

TEST(AresResolver, AsksAServerAtAnIpv6Address)
{
    // true makes the stub listen on IPv6 loopback. Its address string then brackets the address
    // before the port, and the check must parse and use that form.
    DnsStub stub{DnsZone(CompleteZone()), true};
    ASSERT_TRUE(stub.Listening()) << stub.Error();
    EXPECT_EQ(stub.Address().substr(0, 6), "[::1]:");
    const DnsFindings findings = CheckAt(stub);
    EXPECT_TRUE(findings.Answered);
    EXPECT_EQ(findings.Server, stub.Address());
    EXPECT_EQ(findings.Mx.Judged, Verdict::Ok);
    EXPECT_EQ(findings.Spf.Judged, Verdict::Ok);
}

}  // namespace
}  // namespace bootwell
