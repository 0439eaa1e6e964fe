// The records to publish, taken as the report gives them: in every case
// below the edited zones load in named-checkzone (which starts no server,
// and refuses data beside an alias, an MX that names one, and a record
// outside its zone), every record to remove is there as named, and the
// check asked again of a stub serving the edited zones finds nothing
// missing or wrong and nothing more to publish: one round puts it right.
// And what the steps must never do holds in every case: every sender of a
// defined sample that passed SPF before still passes (by pyspf, beside the
// project's own evaluator, which must agree with it), no step the
// administrator takes changes another domain's name or a name holding
// another machine's data, and no DMARC policy in force weakens.
#include "probe/dns/AresResolver.h"
#include "probe/dns/DmarcRecord.h"
#include "probe/dns/DnsCheck.h"
#include "probe/dns/SpfCheck.h"
#include "probe/dns/SpfRecord.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PublishedZone.h"
#include "tests/support/TableResolver.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/DnsStub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using Record = DnsZone::Record;

// named-checkzone is run with each of its checks raised to a failure, so a warning also fails the
// test.
constexpr std::string_view ZoneChecker = "/usr/bin/named-checkzone";
// This machine's reverse names live in these zones, which the provider runs.
const std::vector<std::string> ReverseZones{"2.0.192.in-addr.arpa", "8.b.d.0.1.0.0.2.ip6.arpa"};

// Loopback sits beside one IPv4 and one IPv6 address, so the loopback address must not reach the
// public or reverse lists the checks use.
const ThisMachine Machine = test::MachineAt({"127.0.0.1", "192.0.2.2", "2001:db8::2"}, "srv1");

// One limit serves the DNS check, this file's own resolver and pyspf's resolver lifetime.
constexpr std::chrono::seconds Enough{5};

// The result is empty when the stub's address does not parse, and Run then receives no server.
std::optional<DnsServerAddress> ServerOf(const DnsStub& stub) { return DnsServerAddress::Parse(stub.Address()).Server; }

// A fresh stub serves exactly these records for one check and stops when this returns. A stub that
// fails to listen is reported, but the check still runs against it.
DnsFindings CheckAt(const std::vector<Record>& records, std::string_view domain)
{
    DnsStub stub{DnsZone(records)};
    EXPECT_TRUE(stub.Listening()) << stub.Error();
    return DnsCheck::Run(domain, Machine, ServerOf(stub), Enough);
}

// check_host() as pyspf reads it, its resolver made from nothing (no
// resolv.conf) and pointed only at the stub on loopback.
constexpr std::string_view PyspfProgram = R"(
import sys
import dns.resolver
import spf
resolver = dns.resolver.Resolver(configure=False)
resolver.nameservers = ['127.0.0.1']
resolver.port = int(sys.argv[1])
resolver.lifetime = 5
dns.resolver.default_resolver = resolver
for address in sys.argv[3:]:
    print(spf.check2(i=address, s='postmaster@' + sys.argv[2], h=sys.argv[2])[0])
)";

// Given "-" as the script name, python3 reads the program from standard input. sys.argv[1] is then
// the stub's port, [2] the domain and the rest the senders, one result line per sender.
std::vector<std::string> PyspfResults(const DnsStub& stub, std::string_view domain,
                                      const std::vector<IpAddress>& senders)
{
    std::vector<std::string> arguments{"-", std::to_string(stub.Port()), std::string(domain)};
    for (const IpAddress& sender : senders) {
        arguments.push_back(sender.Text());
    }
    const test::ProgramResult run = test::RunProgram("/usr/bin/python3", arguments, PyspfProgram);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<std::string> results;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);) {
        results.push_back(line);
    }
    // If pyspf prints fewer lines than there are senders, the missing results become empty
    // strings, which never equal "pass". Extra lines are dropped, so indexing by sender stays in
    // range.
    results.resize(senders.size());
    return results;
}

// The project's own check_host() for each sender, in pyspf's words ("" for
// what it does not evaluate), and which directive of the domain's own
// record decided.
struct OwnResult {
    // Result is the outcome's name in pyspf's words, or "" for a result pyspf's words do not
    // cover. Directive keeps -1 when the outcome names no directive, and PassedThroughAll then
    // treats the pass as not coming from "all".
    std::string Result;
    int Directive = -1;
};

// CheckSpfHost returns nothing until the book holds every answer it needs. Each round asks the
// resolver the questions the book takes as needed, waits for the replies and adds them, then tries
// again. The book is shared across senders, so later senders reuse earlier answers, and one
// deadline covers them all.
std::vector<OwnResult> OwnResults(const DnsStub& stub, std::string_view domain, const std::vector<IpAddress>& senders)
{
    // Names is indexed by the outcome's Is value, so its order must follow that enumeration.
    constexpr std::array<std::string_view, 8> Names{"pass", "fail",      "softfail",  "neutral",
                                                    "none", "permerror", "temperror", ""};
    const auto deadline = DnsResolver::Clock::now() + Enough;
    AresResolver resolver(ServerOf(stub), DnsCheck::FirstTry(Enough));
    AnswerBook book;
    std::vector<OwnResult> results;
    for (const IpAddress& sender : senders) {
        for (;;) {
            if (const auto outcome = CheckSpfHost(domain, sender, book)) {
                results.push_back({std::string(Names[static_cast<std::size_t>(outcome->Is)]), outcome->Directive});
                break;
            }
            for (const DnsQuestion& question : book.TakeNeeded()) {
                resolver.Ask(question);
            }
            // With no question in flight, closing the book lets the next CheckSpfHost call
            // conclude on what the book already holds, instead of the loop going round with
            // nothing to wait for.
            if (!resolver.Waiting()) {
                book.Close();
            }
            for (DnsReply& reply : resolver.Wait(deadline)) {
                book.Add(reply.Question, std::move(reply.Answer));
            }
        }
    }
    return results;
}

IpAddress LastOf(const IpAddress& network, int prefix)
{
    std::vector<uint8_t> bytes(network.Bytes().begin(), network.Bytes().end());
    for (std::size_t bit = static_cast<std::size_t>(prefix); bit < bytes.size() * 8; ++bit) {
        bytes[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    return *IpAddress::FromBytes(bytes);
}

// The sample of senders: this machine, every address the zones hold (the
// a and mx targets' and the includes' among them), both ends of every
// ip4 and ip6 range of every SPF record, and addresses outside them all.
std::vector<IpAddress> Senders(const std::vector<Record>& records)
{
    // The seeds are this machine's public addresses plus two addresses inside none of the ranges
    // the cases use. Being a set of texts, the sample is free of repeats.
    std::set<std::string> texts{"192.0.2.2", "2001:db8::2", "198.18.0.1", "2001:db8:ffff::1"};
    for (const Record& record : records) {
        if (record.RecordType == DnsZone::A || record.RecordType == DnsZone::Aaaa) {
            texts.insert(record.Data);
        }
        // A TXT record's Data and its Strings are joined, so a record split across strings is read
        // as one. Non-TXT data such as an address never passes IsSpf.
        std::string text = record.Data;
        for (const std::string& piece : record.Strings) {
            text += piece;
        }
        // A record that is not SPF, or that fails to parse, adds no range ends.
        const auto parsed = SpfRecord::IsSpf(text) ? SpfRecord::Parse(text).Record : std::nullopt;
        for (const SpfRecord::Directive& directive :
             parsed ? parsed->Directives : std::vector<SpfRecord::Directive>{}) {
            if (directive.Kind == SpfRecord::Mechanism::Ip4 || directive.Kind == SpfRecord::Mechanism::Ip6) {
                const int prefix =
                    directive.Kind == SpfRecord::Mechanism::Ip4 ? directive.V4Prefix : directive.V6Prefix;
                texts.insert(directive.Network.Text());
                texts.insert(LastOf(directive.Network, prefix).Text());
            }
        }
    }
    std::vector<IpAddress> senders;
    for (const std::string& text : texts) {
        // The senders follow the string order of the set. The pyspf and own results below are both
        // indexed in this same order.
        senders.push_back(*IpAddress::Parse(text));
    }
    return senders;
}

// A sender that passed only through "+all" passed as every server does:
// no sender the record names, and the very fault its repair mends.
bool PassedThroughAll(const DnsFindings& findings, const OwnResult& result)
{
    // Only an evaluated SPF finding can have passed through "all". The index refers to the first
    // record of the finding, which is parsed again here to read the kind of that directive.
    if (findings.Spf.Found != SpfFinding::Kind::Evaluated || result.Directive < 0) {
        return false;
    }
    const auto record = SpfRecord::Parse(findings.Spf.Records.front()).Record;
    return record && static_cast<std::size_t>(result.Directive) < record->Directives.size() &&
           record->Directives[static_cast<std::size_t>(result.Directive)].Kind == SpfRecord::Mechanism::All;
}

bool InDomain(std::string_view name, std::string_view domain)
{
    // The dot before the domain means "mail.example.com" is in example.com, while "badexample.com"
    // is not.
    return name == domain || name.ends_with("." + std::string(domain));
}

// A step the administrator takes, at a name of the domain that is no
// exchange, touches only what holds nothing of another machine.
void ExpectNoOneElsesName(const DnsFindings& before, const std::vector<Record>& records)
{
    // The exchanges are the ones the check found before any step was taken.
    const auto exchange = [&](std::string_view name) {
        return std::any_of(before.Mx.Exchanges.begin(), before.Mx.Exchanges.end(),
                           [&](const MxExchange& e) { return e.Name == name; });
    };
    // A name holds another machine's data when it is an alias, or when it has an address this
    // machine does not hold.
    const auto anothers = [&](std::string_view name) {
        return std::any_of(records.begin(), records.end(), [&](const Record& record) {
            const bool address = record.RecordType == DnsZone::A || record.RecordType == DnsZone::Aaaa;
            return record.Name == name &&
                   (record.RecordType == DnsZone::Cname || (address && !Machine.Holds(*IpAddress::Parse(record.Data))));
        });
    };
    for (const PublishStep& step : before.Publish) {
        // Only Add and Remove steps change the zone, so any other kind of step is skipped.
        if (step.Step != PublishStep::Kind::Add && step.Step != PublishStep::Kind::Remove) {
            continue;
        }
        EXPECT_TRUE(InDomain(step.Record.Name, before.Domain)) << step.Record.Line() << " is another domain's";
        // Steps on host records at an exchange's name are exempt from the next check, and every
        // other record type is checked only for its domain.
        const bool hostRecord = step.Record.Type == "A" || step.Record.Type == "AAAA" || step.Record.Type == "CNAME";
        if (hostRecord && !exchange(step.Record.Name)) {
            EXPECT_FALSE(anothers(step.Record.Name)) << step.Record.Line() << " changes another machine's name";
        }
    }
}

// Every part of the report must be Ok, including each PTR finding; an empty PTR list passes.
bool AllRight(const DnsFindings& findings)
{
    const auto right = [](Verdict verdict) { return verdict == Verdict::Ok; };
    return right(findings.Mx.Judged) && right(findings.Spf.Judged) && right(findings.Dmarc.Judged) &&
           std::all_of(findings.Ptr.begin(), findings.Ptr.end(),
                       [&](const PtrFinding& ptr) { return right(ptr.Judged); });
}

// The verdicts and step kinds are written as their enumeration numbers, and each step is followed
// by its alias and record line, for the failure messages.
std::string Verdicts(const DnsFindings& findings)
{
    std::string text = "MX " + std::to_string(static_cast<int>(findings.Mx.Judged)) + ", SPF " +
                       std::to_string(static_cast<int>(findings.Spf.Judged)) + ", DMARC " +
                       std::to_string(static_cast<int>(findings.Dmarc.Judged));
    for (const PublishStep& step : findings.Publish) {
        text += "\n  " + std::to_string(static_cast<int>(step.Step)) + " " + step.Alias + " " + step.Record.Line();
    }
    return text;
}

struct Case {
    std::string what;
    std::string domain;
    // The zones the domain's records and the names they lead to live in.
    std::vector<std::string> zones;
    std::vector<Record> records;
};

// Every case also serves the provider's SPF record, with one IPv4 and one IPv6 range, and its
// exchange's address. An include of the provider and the provider's exchange therefore resolve in
// every case.
std::vector<Record> Usual(std::vector<Record> more)
{
    std::vector<Record> records{
        {"_spf.provider.example", DnsZone::Txt, "v=spf1 ip4:198.51.100.0/24 ip6:2001:db8:5::/48 -all"},
        {"mx.provider.example", DnsZone::A, "198.51.100.25"},
    };
    records.insert(records.end(), more.begin(), more.end());
    return records;
}

// Each case starts with something wrong or missing, which the test asserts before taking the
// steps.
const std::vector<Case> Cases{
    {"nothing published yet",
     "example.com",
     {"example.com", "provider.example"},
     Usual({{"www.example.com", DnsZone::A, "203.0.113.80"}})},
    {"every record wrong",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "10 mail.example.com"},
         {"example.com", DnsZone::Mx, "20 192.0.2.2"},
         {"example.com", DnsZone::Mx, "30 relay.example.com"},
         {"relay.example.com", DnsZone::A, "10.1.2.3"},
         {"mail.example.com", DnsZone::A, "127.0.0.1"},
         {"example.com", DnsZone::Txt, "v=spf1 mx -all"},
         {"example.com", DnsZone::Txt, "v=spf1 include:_spf.provider.example ~all"},
         {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=block; rua=reports; pct=50"},
         {"2.2.0.192.in-addr.arpa", DnsZone::Ptr, "somewhere.provider.example"},
     })},
    {"the mail host an alias within the zone",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "10 mail.example.com"},
         {"mail.example.com", DnsZone::Cname, "host.example.com"},
         {"host.example.com", DnsZone::A, "198.51.100.7"},
         {"www.example.com", DnsZone::Cname, "host.example.com"},
         {"example.com", DnsZone::Txt, "v=spf1 mx -all"},
     })},
    {"an exchange that is an alias of this machine",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "10 smtp.example.com"},
         {"smtp.example.com", DnsZone::Cname, "srv1.example.com"},
         {"srv1.example.com", DnsZone::A, "192.0.2.2"},
         {"srv1.example.com", DnsZone::Aaaa, "2001:db8::2"},
         {"example.com", DnsZone::Txt, "v=spf1 mx ?all"},
         {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=none; rua=mailto:d@example.com"},
     })},
    {"DMARC kept by a reporting service",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "10 mail.example.com"},
         {"mail.example.com", DnsZone::A, "192.0.2.2"},
         {"example.com", DnsZone::Txt, "v=spf1 mx -all"},
         {"_dmarc.example.com", DnsZone::Cname, "example-com.dmarc.provider.example"},
         {"example-com.dmarc.provider.example", DnsZone::Txt, "v=DMARC1; p=reject; sp=bad"},
     })},
    {"a subdomain under a suffix of two labels",
     "mail.example.co.uk",
     {"example.co.uk", "provider.example"},
     Usual({
         {"_dmarc.example.co.uk", DnsZone::Txt, "v=DMARC1; p=reject; sp=quarantine"},
         {"mail.example.co.uk", DnsZone::Txt, "v=spf1 include:_spf.provider.example +all"},
     })},
    {"the organisational domain's record set aside",
     "shop.example.co.uk",
     {"example.co.uk", "provider.example"},
     Usual({
         {"_dmarc.example.co.uk", DnsZone::Txt, "v=DMARC1; p=reject"},
         {"_dmarc.example.co.uk", DnsZone::Txt, "v=DMARC1; p=none"},
         {"shop.example.co.uk", DnsZone::Mx, "10 mx.provider.example"},
     })},
    {"records split in odd places",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "10 mail.example.com"},
         {"mail.example.com", DnsZone::A, "192.0.2.2"},
         {"example.com", DnsZone::Txt, "", {"v=spf1 include:_spf.prov", "ider.example -", "all"}},
         {"_dmarc.example.com", DnsZone::Txt, "", {"v=DMARC1; p=qua", "", "rantine; p=none; x"}},
         {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1"},
     })},
    {"a redirect, a loop and a record longer than a string",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "10 mail.example.com"},
         {"mail.example.com", DnsZone::A, "192.0.2.2"},
         {"example.com", DnsZone::Txt,
          "v=spf1 include:example.com ip4:203.0.113.0/28 ip4:203.0.113.16/28 ip4:203.0.113.32/28 "
          "ip4:203.0.113.48/28 ip4:203.0.113.64/28 ip4:203.0.113.80/28 ip4:203.0.113.96/28 ip4:203.0.113.112/28 "
          "ip4:203.0.113.128/28 ip4:203.0.113.144/28 ip4:203.0.113.160/28 redirect=_spf.provider.example"},
         {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=quarantine"},
     })},
    {"a provider's exchange that SPF let through by mx",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "10 mx.provider.example"},
         {"example.com", DnsZone::Txt, "v=spf1 mx -all"},
         {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=reject"},
     })},
    {"the exchange an alias of another domain's web host",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "10 mail.example.com"},
         {"mail.example.com", DnsZone::Cname, "www.provider.example"},
         {"www.provider.example", DnsZone::A, "198.51.100.80"},
         {"example.com", DnsZone::Txt, "v=spf1 mx -all"},
         {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=none"},
     })},
    {"mail. another machine's while the exchange is a provider's",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "10 mx.provider.example"},
         {"mail.example.com", DnsZone::A, "203.0.113.40"},
         {"example.com", DnsZone::Txt, "v=spf1 mx a:mail.example.com ~all"},
         {"_dmarc.example.com", DnsZone::Txt, "v=DMARC1; p=quarantine"},
     })},
    {"a null MX beside a real one, terms that find nothing, v=DMARC1 not first",
     "example.com",
     {"example.com", "provider.example"},
     Usual({
         {"example.com", DnsZone::Mx, "0 ."},
         {"example.com", DnsZone::Mx, "10 mail.example.com"},
         {"mail.example.com", DnsZone::A, "192.0.2.2"},
         {"mail.example.com", DnsZone::Aaaa, "2001:db8::2"},
         {"example.com", DnsZone::Txt,
          "v=spf1 a:old1.example.com a:old2.example.com mx:old3.example.com include:_spf.provider.example mx -all"},
         {"_dmarc.example.com", DnsZone::Txt, "p=reject; v=DMARC1; rua=mailto:d@example.com"},
         {"_dmarc.example.com", DnsZone::Txt, "verification=abc"},
     })},
    {"a subdomain's own DMARC record wrong under the organisational reject",
     "shop.example.co.uk",
     {"example.co.uk", "provider.example"},
     Usual({
         {"shop.example.co.uk", DnsZone::Mx, "10 mail.shop.example.co.uk"},
         {"mail.shop.example.co.uk", DnsZone::A, "192.0.2.2"},
         {"shop.example.co.uk", DnsZone::Txt, "v=spf1 mx redirect=_spf.provider.example"},
         {"_dmarc.shop.example.co.uk", DnsZone::Txt, "v=DMARC1; p=bogus; rua=mailto:d@example.co.uk"},
         {"_dmarc.example.co.uk", DnsZone::Txt, "v=DMARC1; p=reject"},
     })},
    {"a domain that is an alias of another",
     "shop.example.com",
     {"example.com", "provider.example"},
     Usual({
         {"shop.example.com", DnsZone::Cname, "shops.provider.example"},
         {"shops.provider.example", DnsZone::Mx, "10 mx.provider.example"},
         {"shops.provider.example", DnsZone::Txt, "v=spf1 mx -all"},
         {"_dmarc.shop.example.com", DnsZone::Txt, "v=DMARC1; p=reject"},
     })},
};

// For each case the test checks once, applies the steps, compares SPF results before and after for
// a sample of senders, and validates each zone file. It then checks again and requires every
// verdict to be Ok, nothing left to publish and a DMARC policy no weaker than before.
TEST(PublishedZoneLinux, OneRoundOfTheRecordsToPublishPutsEachZoneRightAndKeepsItValid)
{
    ScratchFolder folder;
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        const DnsFindings before = CheckAt(c.records, c.domain);
        // ASSERT stops the whole test, later cases included, when the stub gives no answer.
        ASSERT_TRUE(before.Answered);
        EXPECT_FALSE(AllRight(before)) << Verdicts(before);
        ExpectNoOneElsesName(before, c.records);

        test::PublishedZone zone{c.records, {}};
        zone.Take(before.Publish);
        // Misfits collects the steps the zone could not take as named, for example a record to
        // remove that is not there, and it must stay empty.
        EXPECT_EQ(zone.Misfits, std::vector<std::string>{}) << Verdicts(before);

        // The sample comes from the records before the steps, so the before and after results are
        // judged for the same senders.
        const std::vector<IpAddress> senders = Senders(c.records);
        DnsStub served{DnsZone(c.records)};
        DnsStub published{DnsZone(zone.Records)};
        const auto pyspfBefore = PyspfResults(served, c.domain, senders);
        const auto pyspfAfter = PyspfResults(published, c.domain, senders);
        const auto ownBefore = OwnResults(served, c.domain, senders);
        const auto ownAfter = OwnResults(published, c.domain, senders);
        for (std::size_t i = 0; i < senders.size(); ++i) {
            SCOPED_TRACE(senders[i].Text());
            // An empty own result is something the project does not evaluate, so only the other
            // results are compared with pyspf.
            if (!ownBefore[i].Result.empty()) {
                EXPECT_EQ(ownBefore[i].Result, pyspfBefore[i]) << "before";
            }
            if (!ownAfter[i].Result.empty()) {
                EXPECT_EQ(ownAfter[i].Result, pyspfAfter[i]) << "after";
            }
            // A pass must survive the steps unless the domain's own "all" decided it. For example,
            // "+all" in the mail.example.co.uk case passes everyone, and its repair is meant to
            // end that.
            if (pyspfBefore[i] == "pass" && !PassedThroughAll(before, ownBefore[i])) {
                EXPECT_EQ(pyspfAfter[i], "pass") << Verdicts(before);
            }
        }

        // The reverse zones are added because PTR steps land in the provider's reverse names for
        // this machine.
        std::vector<std::string> zones = c.zones;
        zones.insert(zones.end(), ReverseZones.begin(), ReverseZones.end());
        for (const Record& record : zone.Records) {
            EXPECT_TRUE(std::any_of(zones.begin(), zones.end(),
                                    [&](const std::string& origin) {
                                        // This uses the same dot rule as InDomain, so every edited
                                        // record must sit at or under one zone origin.
                                        return record.Name == origin || record.Name.ends_with("." + origin);
                                    }))
                << record.Name << " is in none of the zones";
        }
        for (const std::string& origin : zones) {
            // Each origin's records are written to their own file and loaded by named-checkzone
            // with the origin as the zone name.
            const std::string file = folder.WriteFile(origin + ".zone", zone.ZoneFile(origin));
            const test::ProgramResult checked =
                test::RunProgram(std::string(ZoneChecker),
                                 {"-k", "fail", "-n", "fail", "-m", "fail", "-M", "fail", "-S", "fail", "-r", "fail",
                                  "-i", "local", origin, file},
                                 "");
            EXPECT_EQ(checked.ExitCode, 0) << origin << ":\n" << checked.Out << checked.Err << zone.ZoneFile(origin);
        }

        // The same check runs against the edited records, served from a new stub.
        const DnsFindings after = CheckAt(zone.Records, c.domain);
        EXPECT_TRUE(AllRight(after)) << Verdicts(after);
        EXPECT_TRUE(after.Publish.empty()) << Verdicts(after);
        // The DMARC policy applied after the steps must be at least as strong as the one applied
        // before, as DmarcRecord::Strength ranks them.
        EXPECT_GE(DmarcRecord::Strength(after.Dmarc.Applied), DmarcRecord::Strength(before.Dmarc.Applied));
    }
}

}  // namespace
}  // namespace bootwell
