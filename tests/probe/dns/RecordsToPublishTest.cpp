// What to publish for each finding that is missing or wrong, over answers
// from a table: a zone stays valid (nothing beside an alias, a record to
// remove named as published), and what the owner had is kept (every
// sender an SPF record allows, every tag and the strength of a DMARC
// policy).
#include "probe/dns/DnsCheck.h"
#include "tests/support/TableResolver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::MachineAt;
using test::TableResolver;
using Zone = std::function<void(TableResolver&)>;

// These are the domain under check, this machine's public address and the mail host name that
// CompleteExampleDomain's zone uses. The first case of the first test shows that this zone needs
// no steps.
constexpr std::string_view Domain = "example.com";
constexpr std::string_view Public = "192.0.2.2";
constexpr std::string_view Mail = "mail.example.com";
constexpr auto Complete = test::CompleteExampleDomain;

// Each call builds a fresh table, lets the zone function fill it, and runs the whole check with a
// deadline five seconds from now. No answer is carried from one call to the next.
DnsFindings Check(const Zone& zone, const ThisMachine& machine, std::string_view domain = Domain)
{
    TableResolver table;
    zone(table);
    return DnsCheck::Run(domain, machine, table, DnsResolver::Clock::now() + std::chrono::seconds(5));
}

// The zone lines of each step, with its kind first: "+" add, "-" remove,
// "?" ask the provider, "!" needs the public address, "=" fix by hand (the
// term and the domain whose record holds it), "~" a sender that would fail
// (its address record, then the term it needs), "x" no mail host (the
// names in the way), ">" and "<" what another domain's owner is asked to
// add and remove; an alias whose chain's end the step is at, in brackets
// after the kind.
std::vector<std::string> Lines(const std::vector<PublishStep>& steps)
{
    std::vector<std::string> lines;
    for (const PublishStep& step : steps) {
        // The sign is chosen by the enumerator's value, so this string must follow the order of
        // PublishStep::Kind. Index 3, the fourth sign "!", is NeedsPublicAddress, and index 6,
        // "x", is NoMailHost.
        std::string line(1, "+-?!=~x><"[static_cast<int>(step.Step)]);
        // A step made at the end of an alias chain names the alias first, as in
        // "<(_dmarc.example.com) example.com.dmarc.example.net. IN TXT ...".
        if (!step.Alias.empty()) {
            line += "(" + step.Alias + ") ";
        }
        switch (step.Step) {
        // No address is known to put in the record, so only the owner name and type are written,
        // e.g. "!mail.example.com A".
        case PublishStep::Kind::NeedsPublicAddress:
            line += step.Record.Name + " " + std::string(step.Record.Type);
            break;
        // Problem.Detail may be empty, which gives the line "= at example.com".
        case PublishStep::Kind::FixByHand:
            line += step.Problem.Detail + " at " + step.Problem.Domain;
            break;
        // Record is the sender's address record, and Detail is the SPF term it would need.
        case PublishStep::Kind::SenderWouldFail:
            line += step.Record.Line() + " needs " + step.Detail;
            break;
        // Detail lists the names that were in the way, separated by commas.
        case PublishStep::Kind::NoMailHost:
            line += step.Detail;
            break;
        // Adds, removals, provider requests and requests to another domain's owner are all written
        // as their zone line.
        default:
            line += step.Record.Line();
            break;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// One case for ExpectLines: a label for SCOPED_TRACE, a function that fills the table, and the
// expected step lines in order.
struct Case {
    std::string what;
    Zone zone;
    std::vector<std::string> lines;
};

// Each case against this machine at 192.0.2.2, called srv1.
void ExpectLines(const std::vector<Case>& cases, std::string_view domain = Domain)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case here runs against MachineAt({Public}). A case that needs another machine goes
        // in the first test's table instead.
        EXPECT_EQ(Lines(Check(c.zone, MachineAt({Public}), domain).Publish), c.lines);
    }
}

TEST(RecordsToPublish, PublishesWhatIsMissingAndReplacesWhatIsWrong)
{
    // The machine varies between these cases, so each carries its own ThisMachine instead of going
    // through ExpectLines.
    const struct {
        std::string what;
        Zone zone;
        ThisMachine machine;
        std::vector<std::string> lines;
    } cases[] = {
        {"a complete domain", Complete, MachineAt({Public}), {}},
        {"nothing at all, a short host name",
         [](TableResolver&) {},
         MachineAt({"127.0.0.1", Public, "2001:db8::2"}, "srv1"),
         {"+example.com. IN MX 10 mail.example.com.", "+mail.example.com. IN A 192.0.2.2",
          "+mail.example.com. IN AAAA 2001:db8::2", "+example.com. IN TXT \"v=spf1 mx -all\"",
          "+_dmarc.example.com. IN TXT \"v=DMARC1; p=quarantine\"", "?2.2.0.192.in-addr.arpa. IN PTR mail.example.com.",
          "?2.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa. IN PTR mail.example.com."}},
        {"nothing at all, a full host name",
         [](TableResolver& t) {
             // SPF, DMARC and a PTR that leads back through srv1.example.net are already in place,
             // so only the MX is missing. The MX names the machine's own full host name,
             // lowercased and with one trailing dot, rather than mail.example.com.
             t.Txt(Domain, "v=spf1 mx -all").Txt("_dmarc.example.com", "v=DMARC1; p=none");
             t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"srv1.example.net"}));
             t.Address("srv1.example.net", Public);
         },
         MachineAt({Public}, "SRV1.example.net."),
         {"+example.com. IN MX 10 srv1.example.net."}},
        {"an exchange on loopback: its address is put right",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Mail, RecordType::A, TableResolver::Addresses({"127.0.0.1"}));
         },
         MachineAt({Public}),
         {"-mail.example.com. IN A 127.0.0.1", "+mail.example.com. IN A 192.0.2.2"}},
        {"mail.example.com shared with another machine is left, a free name taken",
         [](TableResolver& t) {
             t.Txt(Domain, "v=spf1 mx -all").Txt("_dmarc.example.com", "v=DMARC1; p=none");
             t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({std::string(Mail)}));
             t.Address(Mail, "198.51.100.9").Address(Mail, Public);
         },
         MachineAt({Public}),
         {"+example.com. IN MX 10 mx.example.com.", "+mx.example.com. IN A 192.0.2.2"}},
        {"a name that got no answer may hold anything: passed over",
         [](TableResolver& t) {
             // Server failures for both address types leave the mail name unknown, so it is
             // skipped. The PTR already names mx.example.com, so no reverse step follows.
             t.Txt(Domain, "v=spf1 mx -all").Txt("_dmarc.example.com", "v=DMARC1; p=none");
             t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"mx.example.com"}));
             t.Set(Mail, RecordType::A, TableResolver::Failed(NoAnswerReason::ServerFailure));
             t.Set(Mail, RecordType::Aaaa, TableResolver::Failed(NoAnswerReason::ServerFailure));
         },
         MachineAt({Public}),
         {"+example.com. IN MX 10 mx.example.com.", "+mx.example.com. IN A 192.0.2.2"}},
        {"every name tried another's: no MX, and why",
         [](TableResolver& t) {
             t.Txt(Domain, "v=spf1 ip4:192.0.2.2 -all").Txt("_dmarc.example.com", "v=DMARC1; p=none");
             t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"srv1.example.net"}));
             t.Address("srv1.example.net", Public);
             t.Address(Mail, "198.51.100.9").Alias("mx.example.com", "www.example.net");
             t.Address("www.example.net", "203.0.113.80").Address("smtp.example.com", "10.0.0.7");
         },
         MachineAt({Public}),
         {"xmail.example.com., mx.example.com., smtp.example.com."}},
        {"with no name to take its place, a provider's exchange stays",
         [](TableResolver& t) {
             t.Mx(Domain, 10, "mx.example.net").Address("mx.example.net", "198.51.100.1");
             t.Txt(Domain, "v=spf1 mx ip4:192.0.2.2 -all").Txt("_dmarc.example.com", "v=DMARC1; p=none");
             t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"srv1.example.net"}));
             t.Address("srv1.example.net", Public);
             for (const std::string_view name : {"mail.example.com", "mx.example.com", "smtp.example.com"}) {
                 t.Address(name, "203.0.113.9");
             }
         },
         MachineAt({Public}),
         {"xmail.example.com., mx.example.com., smtp.example.com."}},
        {"mail for another machine",
         [](TableResolver& t) {
             // Replacing the exchange would drop mx.example.net from the "mx" term, so the new SPF
             // record keeps it as a:mx.example.net.
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{5, "mx.example.net"}}));
             t.Address("mx.example.net", "198.51.100.1");
         },
         MachineAt({Public}),
         {"-example.com. IN MX 5 mx.example.net.", "+example.com. IN MX 10 mail.example.com.",
          "-example.com. IN TXT \"v=spf1 mx -all\"", "+example.com. IN TXT \"v=spf1 mx a:mx.example.net -all\""}},
        {"a null MX",
         [](TableResolver& t) {
             // A null MX, preference 0 with an empty exchange, is written "0 ." and removed.
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{0, ""}}));
         },
         MachineAt({Public}),
         {"-example.com. IN MX 0 .", "+example.com. IN MX 10 mail.example.com."}},
        {"a null MX beside this machine's exchange goes alone",
         [](TableResolver& t) {
             // Mx adds the null MX beside Complete's exchange rather than replacing it, so only
             // the null MX is removed.
             Complete(t);
             t.Mx(Domain, 0, "");
         },
         MachineAt({Public}),
         {"-example.com. IN MX 0 ."}},
        {"an SPF record that leaves this machine out keeps what it allows",
         [](TableResolver& t) {
             // The include and "~all" stay, and both of the machine's addresses go just before
             // "~all". The IPv6 address also brings an AAAA for the mail host and a request to the
             // provider.
             Complete(t);
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 include:_spf.example.net ~all"}));
             t.Txt("_spf.example.net", "v=spf1 ip4:198.51.100.0/24 -all");
         },
         MachineAt({Public, "2001:db8::2"}),
         {"-example.com. IN TXT \"v=spf1 include:_spf.example.net ~all\"",
          "+example.com. IN TXT \"v=spf1 include:_spf.example.net ip4:192.0.2.2 ip6:2001:db8::2 ~all\"",
          // The reverse name must lead back: the mail host gets the address.
          "+mail.example.com. IN AAAA 2001:db8::2",
          "?2.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa. IN PTR mail.example.com."}},
        {"two SPF records become one that allows what each did",
         [](TableResolver& t) {
             // Txt adds a second record beside Complete's "v=spf1 mx -all". Both records are
             // removed and their terms are joined as "mx a".
             Complete(t);
             t.Txt(Domain, "v=spf1 a -all");
         },
         MachineAt({Public}),
         {"-example.com. IN TXT \"v=spf1 mx -all\"", "-example.com. IN TXT \"v=spf1 a -all\"",
          "+example.com. IN TXT \"v=spf1 mx a -all\""}},
        {"an SPF record that includes itself loses that term only",
         [](TableResolver& t) {
             // include:example.com points back at the domain itself, so only that term is dropped.
             Complete(t);
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 include:example.com mx -all"}));
         },
         MachineAt({Public}),
         {"-example.com. IN TXT \"v=spf1 include:example.com mx -all\"", "+example.com. IN TXT \"v=spf1 mx -all\""}},
        {"a DMARC record without a valid policy keeps its other tags",
         [](TableResolver& t) {
             // p=block is not a valid policy, so it becomes p=quarantine while pct=50 stays.
             Complete(t);
             t.Set("_dmarc.example.com", RecordType::Txt, TableResolver::Texts({"v=DMARC1; p=block; pct=50"}));
         },
         MachineAt({Public}),
         {"-_dmarc.example.com. IN TXT \"v=DMARC1; p=block; pct=50\"",
          "+_dmarc.example.com. IN TXT \"v=DMARC1; p=quarantine; pct=50\""}},
        {"only private addresses: the public address is named, not guessed",
         [](TableResolver&) {},
         MachineAt({"10.0.0.5"}),
         {"+example.com. IN MX 10 mail.example.com.", "!mail.example.com A", "+example.com. IN TXT \"v=spf1 mx -all\"",
          "+_dmarc.example.com. IN TXT \"v=DMARC1; p=quarantine\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lines(Check(c.zone, c.machine).Publish), c.lines);
    }
}

// Nothing can stand beside an alias: the steps go to the chain's end where
// that is the domain's, and are asked of whoever runs it where it is
// another domain's; no step changes another domain's name or another
// machine's, but today's exchange may be repointed here, its alias giving
// way to this machine's address.
TEST(RecordsToPublish, EditsAtTheEndOfAnAliasChainOfTheDomainOnly)
{
    ExpectLines({
        {"a mail host that is an alias of another domain's host is left, a free name taken",
         [](TableResolver& t) {
             // The MX is cleared, and mail.example.com is an alias of another domain's host, so
             // that name is left alone. mx.example.com is used instead, and a PTR for it is asked
             // of the provider.
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::NoData());
             t.Alias(Mail, "host.example.net").Address("host.example.net", "198.51.100.7");
         },
         {"+example.com. IN MX 10 mx.example.com.", "+mx.example.com. IN A 192.0.2.2",
          "?2.2.0.192.in-addr.arpa. IN PTR mx.example.com."}},
        {"today's exchange, an alias of another domain's web host, gives way to this machine",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Mail, RecordType::A, TableResolver::NoData());
             t.Alias(Mail, "www.example.net").Address("www.example.net", "203.0.113.80");
         },
         {"-mail.example.com. IN CNAME www.example.net.", "+mail.example.com. IN A 192.0.2.2",
          "-example.com. IN TXT \"v=spf1 mx -all\"", "+example.com. IN TXT \"v=spf1 mx a:www.example.net -all\""}},
        {"an exchange that is an alias of this machine is named as itself",
         [](TableResolver& t) {
             // smtp.example.com reaches this machine through srv1.example.com, whose PTR leads
             // back, so the MX is rewritten to name the chain's end.
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{10, "smtp.example.com"}}));
             t.Alias("smtp.example.com", "srv1.example.com").Address("srv1.example.com", Public);
             t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"srv1.example.com"}));
         },
         {"-example.com. IN MX 10 smtp.example.com.", "+example.com. IN MX 10 srv1.example.com."}},
        {"a DMARC record kept by a reporting service",
         [](TableResolver& t) {
             // The DMARC name is an alias into example.net, so the removal and the addition are
             // asked of that domain's owner. p=bad becomes p=quarantine and rua stays.
             Complete(t);
             t.Alias("_dmarc.example.com", "example.com.dmarc.example.net");
             t.Txt("example.com.dmarc.example.net", "v=DMARC1; p=bad; rua=dmarc");
         },
         {"<(_dmarc.example.com) example.com.dmarc.example.net. IN TXT \"v=DMARC1; p=bad; rua=dmarc\"",
          ">(_dmarc.example.com) example.com.dmarc.example.net. IN TXT \"v=DMARC1; p=quarantine; rua=dmarc\""}},
    });
    // The domain checked here is sub.example.com, passed as ExpectLines' second argument.
    ExpectLines(
        {
            {"a domain that is itself an alias",
             [](TableResolver& t) {
                 t.Alias("sub.example.com", "example.net");
                 t.Txt("example.net", "v=spf1 -all").Mx("example.net", 10, "mx.example.net");
                 t.Address("mx.example.net", Public).Txt("_dmarc.sub.example.com", "v=DMARC1; p=none");
                 t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"mx.example.net"}));
             },
             {"<(sub.example.com) example.net. IN TXT \"v=spf1 -all\"",
              ">(sub.example.com) example.net. IN TXT \"v=spf1 ip4:192.0.2.2 -all\""}},
        },
        "sub.example.com");
    // Behind a router, the public address is asked for in the alias's
    // place.
    const DnsFindings hidden = Check(
        [](TableResolver& t) {
            t.Mx(Domain, 10, Mail).Alias(Mail, "host.example.net").Address("host.example.net", "10.0.0.5");
        },
        MachineAt({"10.0.0.5"}));
    const std::vector<std::string> expected{"-mail.example.com. IN CNAME host.example.net.", "!mail.example.com A"};
    const std::vector<std::string> lines = Lines(hidden.Publish);
    // Only the first two steps are compared. The assertion keeps begin() + 2 inside the vector.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 2), expected);

    // A chain that loops is no answer.
    const DnsFindings findings = Check(
        [](TableResolver& t) {
            // The two aliases point at each other, so the DMARC chain never ends.
            Complete(t);
            t.Alias("_dmarc.example.com", "a.example.net").Alias("a.example.net", "_dmarc.example.com");
        },
        MachineAt({Public}));
    // A looping chain counts as an unreadable answer rather than a missing record, and no step at
    // all is suggested.
    EXPECT_EQ(findings.Dmarc.Found, DmarcFinding::Kind::NoAnswer);
    EXPECT_EQ(findings.Dmarc.Failure.Reason, NoAnswerReason::Unreadable);
    EXPECT_TRUE(findings.Publish.empty());
}

// An MX must name a host: an exchange that is an address, or leads where
// the world cannot reach, is replaced by the mail host.
TEST(RecordsToPublish, ReplacesAnExchangeTheWorldCannotUse)
{
    ExpectLines({
        {"an address for a name",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{10, "192.0.2.2"}}));
         },
         {"-example.com. IN MX 10 192.0.2.2.", "+example.com. IN MX 10 mail.example.com."}},
        {"a private address of another machine",
         [](TableResolver& t) {
             Complete(t);
             t.Mx(Domain, 20, "relay.example.com").Address("relay.example.com", "10.1.2.3");
         },
         {"-example.com. IN MX 20 relay.example.com."}},
        {"this machine's private address beside its public one",
         [](TableResolver& t) {
             // fd00::2 sits beside the public address and is the only record removed.
             Complete(t);
             t.Address(Mail, "fd00::2");
         },
         {"-mail.example.com. IN AAAA fd00::2"}},
    });
}

// A record to remove is named as it is published, strings split where the
// owner split them, so that a tool deleting it finds it.
TEST(RecordsToPublish, NamesARecordToRemoveAsItIsPublished)
{
    ExpectLines({
        {"SPF in odd pieces",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Domain, RecordType::Txt, TableResolver::NoData());
             t.TxtStrings(Domain, {"v=spf1 ip4:198.51.1", "00.0/24 -all"});
         },
         {"-example.com. IN TXT \"v=spf1 ip4:198.51.1\" \"00.0/24 -all\"",
          "+example.com. IN TXT \"v=spf1 ip4:198.51.100.0/24 ip4:192.0.2.2 -all\""}},
        {"DMARC in odd pieces",
         [](TableResolver& t) {
             // The split record holds an empty string and a second "p=". It and the p=none record
             // are both removed, and a single p=quarantine record takes their place.
             Complete(t);
             t.Set("_dmarc.example.com", RecordType::Txt, TableResolver::NoData());
             t.TxtStrings("_dmarc.example.com", {"v=DMARC1; p=", "quarantine", "", "; p=x"});
             t.Txt("_dmarc.example.com", "v=DMARC1; p=none");
         },
         {"-_dmarc.example.com. IN TXT \"v=DMARC1; p=\" \"quarantine\" \"\" \"; p=x\"",
          "-_dmarc.example.com. IN TXT \"v=DMARC1; p=none\"",
          "+_dmarc.example.com. IN TXT \"v=DMARC1; p=quarantine\""}},
    });
}

// A new SPF record keeps every sender the old one allowed: this machine's
// addresses go before the term that fails them, or last; "+all" becomes
// "~all"; a bad term goes, and nothing else does.
TEST(RecordsToPublish, AnSpfRecordKeepsEverySenderItAllowed)
{
    // Each case replaces the domain's TXT with the given record and gives _spf.example.net a
    // record, so that the include resolves.
    const auto spf = [](std::string record) {
        return [record](TableResolver& t) {
            Complete(t);
            t.Set(Domain, RecordType::Txt, TableResolver::Texts({record}));
            t.Txt("_spf.example.net", "v=spf1 ip4:198.51.100.0/24 -all");
        };
    };
    // Builds the expected pair of lines: the old record removed, then the new one added.
    const auto replaced = [](std::string before, std::string after) {
        return std::vector<std::string>{"-example.com. IN TXT \"" + before + "\"",
                                        "+example.com. IN TXT \"" + after + "\""};
    };
    ExpectLines({
        {"before the all", spf("v=spf1 include:_spf.example.net a:web.example.com ~all"),
         replaced("v=spf1 include:_spf.example.net a:web.example.com ~all",
                  "v=spf1 include:_spf.example.net a:web.example.com ip4:192.0.2.2 ~all")},
        {"before the term that fails this machine", spf("v=spf1 -ip4:192.0.2.0/24 include:_spf.example.net -all"),
         replaced("v=spf1 -ip4:192.0.2.0/24 include:_spf.example.net -all",
                  "v=spf1 ip4:192.0.2.2 -ip4:192.0.2.0/24 include:_spf.example.net -all")},
        {"after the last directive, the redirect staying last", spf("v=spf1 ip4:203.0.113.9 redirect=_spf.example.net"),
         replaced("v=spf1 ip4:203.0.113.9 redirect=_spf.example.net",
                  "v=spf1 ip4:203.0.113.9 ip4:192.0.2.2 redirect=_spf.example.net")},
        {"a redirect alone stays last", spf("v=spf1 redirect=_spf.example.net"),
         replaced("v=spf1 redirect=_spf.example.net", "v=spf1 ip4:192.0.2.2 redirect=_spf.example.net")},
        {"+all allows every server", spf("v=spf1 -ip4:203.0.113.9 include:_spf.example.net +all"),
         replaced("v=spf1 -ip4:203.0.113.9 include:_spf.example.net +all",
                  "v=spf1 -ip4:203.0.113.9 include:_spf.example.net ip4:192.0.2.2 ~all")},
        {"?all too, where mx already allows this machine", spf("v=spf1 mx ?all"),
         replaced("v=spf1 mx ?all", "v=spf1 mx ~all")},
        {"a bad term goes alone", spf("v=spf1 mx ip4:198.51.100.0/33 include:_spf.example.net exp=x.example.com -all"),
         replaced("v=spf1 mx ip4:198.51.100.0/33 include:_spf.example.net exp=x.example.com -all",
                  "v=spf1 mx include:_spf.example.net exp=x.example.com -all")},
        {"a redirect given twice loses the second", spf("v=spf1 mx redirect=_spf.example.net redirect=b.example.net"),
         replaced("v=spf1 mx redirect=_spf.example.net redirect=b.example.net", "v=spf1 mx redirect=_spf.example.net")},
        {"two records with redirects are not merged",
         [](TableResolver& t) {
             // Complete's "v=spf1 mx -all" and a second record with a redirect cannot be merged. A
             // fix-by-hand step with an empty detail is given instead.
             Complete(t);
             t.Txt(Domain, "v=spf1 redirect=_spf.example.net");
         },
         {"= at example.com"}},
    });
}

// A step that takes a record away (an exchange's MX, a name's address)
// keeps every sender SPF let pass through it: by the host's name, which
// follows it, or by its address where the name is to lead here; where that
// would pass ten look-ups, a line names the sender that would fail.
TEST(RecordsToPublish, NoStepDropsASenderSpfLetPass)
{
    // Builds " include:i1.example.net" through " include:i9.example.net". Together with "mx", the
    // record then makes ten look-ups.
    std::string nineIncludes;
    for (int i = 1; i <= 9; ++i) {
        nineIncludes += " include:i" + std::to_string(i) + ".example.net";
    }
    ExpectLines({
        {"a provider's exchange replaced",
         [](TableResolver& t) {
             // The provider's exchange has both an IPv4 and an IPv6 address, and naming it with a:
             // keeps both as senders.
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{10, "mx.provider.example.net"}}));
             t.Address("mx.provider.example.net", "198.51.100.1").Address("mx.provider.example.net", "2001:db8:5::1");
         },
         {"-example.com. IN MX 10 mx.provider.example.net.", "+example.com. IN MX 10 mail.example.com.",
          "-example.com. IN TXT \"v=spf1 mx -all\"",
          "+example.com. IN TXT \"v=spf1 mx a:mx.provider.example.net -all\""}},
        {"a sender the record did not let pass gets nothing",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{10, "mx.provider.example.net"}}));
             t.Address("mx.provider.example.net", "198.51.100.1");
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 ip4:192.0.2.2 -all"}));
         },
         {"-example.com. IN MX 10 mx.provider.example.net.", "+example.com. IN MX 10 mail.example.com."}},
        {"the exchange's name repointed here keeps the old address",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Mail, RecordType::A, TableResolver::Addresses({"198.51.100.9"}));
         },
         {"-mail.example.com. IN A 198.51.100.9", "+mail.example.com. IN A 192.0.2.2",
          "-example.com. IN TXT \"v=spf1 mx -all\"", "+example.com. IN TXT \"v=spf1 mx ip4:198.51.100.9 -all\""}},
        {"past ten look-ups the sender is named",
         [&](TableResolver& t) {
             // mx and nine includes already make ten look-ups, so a:mx.provider.example.net would
             // make eleven. The "~" step names the provider's A record and the term it would need,
             // and no new SPF record is offered.
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{10, "mx.provider.example.net"}}));
             t.Address("mx.provider.example.net", "198.51.100.1");
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 mx" + nineIncludes + " -all"}));
             for (int i = 1; i <= 9; ++i) {
                 t.Txt("i" + std::to_string(i) + ".example.net", "v=spf1 ip4:203.0.113." + std::to_string(i));
             }
         },
         {"-example.com. IN MX 10 mx.provider.example.net.", "+example.com. IN MX 10 mail.example.com.",
          "~mx.provider.example.net. IN A 198.51.100.1 needs a:mx.provider.example.net"}},
    });
}

// Terms of the domain's own record that find nothing let nobody pass:
// where they make too many void look-ups (RFC 7208 section 4.6.4), they go
// and nobody is dropped; those in another domain's include are for a hand.
TEST(RecordsToPublish, TermsThatFindNothingGoWhereTheyBreakTheRecord)
{
    ExpectLines({
        {"three a terms that find nothing",
         [](TableResolver& t) {
             // old1.example.com and gone.example.com are not in the table, and old2.example.com
             // has no data, so three terms find nothing. All three go, while the ip4 term and mx
             // stay.
             Complete(t);
             t.Set(
                 Domain, RecordType::Txt,
                 TableResolver::Texts(
                     {"v=spf1 a:old1.example.com ip4:198.51.100.0/24 a:old2.example.com mx:gone.example.com mx -all"}));
             t.Set("old2.example.com", RecordType::A, TableResolver::NoData());
         },
         {"-example.com. IN TXT \"v=spf1 a:old1.example.com ip4:198.51.100.0/24 a:old2.example.com "
          "mx:gone.example.com mx -all\"",
          "+example.com. IN TXT \"v=spf1 ip4:198.51.100.0/24 mx -all\""}},
        {"in another domain's include they stay",
         [](TableResolver& t) {
             // In the include, x1 to x3 are not in the table, while mx:example.com finds
             // Complete's MX. The record belongs to another domain, so a fix-by-hand step names
             // the third term and where it sits.
             Complete(t);
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 include:_spf.example.net -all"}));
             t.Txt("_spf.example.net", "v=spf1 a:x1.example.net a:x2.example.net a:x3.example.net mx:example.com");
         },
         {"=a:x3.example.net at _spf.example.net"}},
    });
}

// Where every edit would drop a sender (the record needs more than ten
// look-ups, or includes a domain without a record), no record is given:
// the step says what to put right, and where.
TEST(RecordsToPublish, SuggestsNoSpfRecordWhereEveryEditWouldDropASender)
{
    // Eleven includes, i0 to i10, each cost one look-up.
    std::string elevenIncludes = "v=spf1";
    for (int i = 0; i < 11; ++i) {
        elevenIncludes += " include:i" + std::to_string(i) + ".example.net";
    }
    ExpectLines({
        {"an eleventh look-up",
         [&](TableResolver& t) {
             Complete(t);
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({elevenIncludes + " -all"}));
             // Every included record is "v=spf1 ?all", so only the number of look-ups is at fault.
             // The step names i10, the eleventh.
             for (int i = 0; i < 11; ++i) {
                 t.Txt("i" + std::to_string(i) + ".example.net", "v=spf1 ?all");
             }
         },
         {"=include:i10.example.net at example.com"}},
        {"an include without a record",
         [](TableResolver& t) {
             // gone.example.net is not in the table.
             Complete(t);
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 include:gone.example.net mx -all"}));
         },
         {"=include:gone.example.net at example.com"}},
        {"a loop through another domain",
         [](TableResolver& t) {
             // a.example.net includes example.com back. The step names that term at a.example.net,
             // where it is published.
             Complete(t);
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 include:a.example.net mx -all"}));
             t.Txt("a.example.net", "v=spf1 include:example.com ?all");
         },
         {"=include:example.com at a.example.net"}},
    });
}

// A DMARC record put right keeps every tag its owner set and never asks for
// less than the policy in force, the organisational domain's included.
TEST(RecordsToPublish, ADmarcRecordKeepsItsTagsAndNeverWeakensAPolicy)
{
    // Fills a zone for sub.example.co.uk with its MX, mail host, SPF and PTR in place, so that
    // only DMARC varies. Own records go under _dmarc.sub.example.co.uk and the organisational
    // domain's under _dmarc.example.co.uk.
    const auto dmarc = [](std::vector<std::string> own, std::vector<std::string> organisational) {
        return [own, organisational](TableResolver& t) {
            t.Mx("sub.example.co.uk", 10, "mail.sub.example.co.uk").Address("mail.sub.example.co.uk", Public);
            t.Txt("sub.example.co.uk", "v=spf1 mx -all");
            t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"mail.sub.example.co.uk"}));
            for (const std::string& record : own) {
                t.Txt("_dmarc.sub.example.co.uk", record);
            }
            for (const std::string& record : organisational) {
                t.Txt("_dmarc.example.co.uk", record);
            }
        };
    };
    // The organisational domain's p=reject, even with sp=none, leaves nothing to publish. Two
    // records there are set aside, yet the new own record still takes p=reject. A bad sp is
    // dropped, v=DMARC1 moves to the front while "verification=abc" is untouched, and of two own
    // records the stronger policy wins with the other's tags after its own.
    ExpectLines(
        {
            {"the organisational domain's reject applies", dmarc({}, {"v=DMARC1; p=reject"}), {}},
            {"a policy for subdomains applies", dmarc({}, {"v=DMARC1; p=reject; sp=none"}), {}},
            {"nowhere a record", dmarc({}, {}), {"+_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=quarantine\""}},
            {"the organisational domain's records set aside",
             dmarc({}, {"v=DMARC1; p=reject", "v=DMARC1; p=none"}),
             {"+_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=reject\""}},
            {"a broken record under a stronger one",
             dmarc({"v=DMARC1; p=rejected; rua=mailbox; ruf=mailto:f@example.co.uk; pct=20; sp=none; fo=1"},
                   {"v=DMARC1; p=reject"}),
             {"-_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=rejected; rua=mailbox; ruf=mailto:f@example.co.uk; "
              "pct=20; sp=none; fo=1\"",
              "+_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=reject; rua=mailbox; ruf=mailto:f@example.co.uk; "
              "pct=20; sp=none; fo=1\""}},
            {"a bad sp receivers act on as p=none",
             dmarc({"v=DMARC1; p=reject; sp=all; rua=mailto:d@example.co.uk"}, {}),
             {"-_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=reject; sp=all; rua=mailto:d@example.co.uk\"",
              "+_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=reject; rua=mailto:d@example.co.uk\""}},
            {"an own record wrong under the organisational domain's reject",
             dmarc({"v=DMARC1; p=bogus; rua=mailto:d@example.co.uk"}, {"v=DMARC1; p=reject"}),
             {"-_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=bogus; rua=mailto:d@example.co.uk\"",
              "+_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=reject; rua=mailto:d@example.co.uk\""}},
            {"v=DMARC1 not first keeps its policy and tags, and other text stays",
             dmarc({"p=reject; v=DMARC1; pct=20; rua=mailto:d@example.co.uk", "verification=abc"}, {}),
             {"-_dmarc.sub.example.co.uk. IN TXT \"p=reject; v=DMARC1; pct=20; rua=mailto:d@example.co.uk\"",
              "+_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=reject; pct=20; rua=mailto:d@example.co.uk\""}},
            {"two records become the stronger with the other's tags",
             dmarc({"v=DMARC1; p=none; rua=mailto:a@example.co.uk", "v=DMARC1; p=reject; adkim=s"}, {}),
             {"-_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=none; rua=mailto:a@example.co.uk\"",
              "-_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=reject; adkim=s\"",
              "+_dmarc.sub.example.co.uk. IN TXT \"v=DMARC1; p=reject; adkim=s; rua=mailto:a@example.co.uk\""}},
        },
        "sub.example.co.uk");
}

TEST(ZoneRecord, WritesLinesAZoneFileTakes)
{
    // Line() gives the owner name a trailing dot and writes "IN" and the type between the name and
    // the data.
    EXPECT_EQ((ZoneRecord{"example.com", "MX", "10 mail.example.com."}.Line()),
              "example.com. IN MX 10 mail.example.com.");
    // A quote and a backslash are escaped with a backslash. The bytes 0x01 and 0xff are written as
    // a backslash with three decimal digits, \001 and \255.
    EXPECT_EQ(ZoneRecord::QuotedText("say \"hi\" \\ \x01\xff"), "\"say \\\"hi\\\" \\\\ \\001\\255\"");
    const std::string longText(300, 'x');
    // 300 bytes are split into strings of 255 and 45, since one TXT character string holds at most
    // 255 bytes.
    EXPECT_EQ(ZoneRecord::QuotedText(longText), "\"" + std::string(255, 'x') + "\" \"" + std::string(45, 'x') + "\"");
    // An empty text still gives one quoted empty string.
    EXPECT_EQ(ZoneRecord::QuotedText(""), "\"\"");
}

}  // namespace
}  // namespace bootwell
