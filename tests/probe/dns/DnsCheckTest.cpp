// The whole check over answers from a table: where MX leads, DMARC's
// policy, reverse names, a resolver that does not answer, and what to
// publish for each finding that is missing or wrong.
#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsCheck.h"
#include "tests/support/TableResolver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace bootwell {
namespace {

using test::MachineAt;
using test::TableResolver;
using Zone = std::function<void(TableResolver&)>;

// Public is the address MachineAt gives this machine in most cases, and Mail is the exchange name
// the zones point at.
constexpr std::string_view Domain = "example.com";
constexpr std::string_view Public = "192.0.2.2";
constexpr std::string_view Mail = "mail.example.com";

// The duration becomes an absolute deadline measured from now, which is the form this
// DnsCheck::Run overload takes alongside a resolver.
DnsFindings Check(TableResolver& table, const ThisMachine& machine,
                  std::chrono::milliseconds within = std::chrono::seconds(5))
{
    return DnsCheck::Run(Domain, machine, table, DnsResolver::Clock::now() + within);
}

// Each call fills a new table, so cases share no records.
DnsFindings Check(const Zone& zone, const ThisMachine& machine)
{
    TableResolver table;
    zone(table);
    return Check(table, machine);
}

using test::CompleteExampleDomain;
constexpr auto Complete = CompleteExampleDomain;

// Each case judges where every exchange leads, given a machine with a loopback, a public and a
// link-local address.
TEST(DnsCheck, TellsWhereEachMailExchangeLeads)
{
    const ThisMachine machine = MachineAt({"127.0.0.1", Public, "fe80::1"});
    const struct {
        std::string what;
        Zone zone;
        std::vector<Destination> where;
        Verdict verdict;
    } cases[] = {
        {"this machine",
         [](TableResolver& t) { t.Mx(Domain, 10, Mail).Address(Mail, Public); },
         {Destination::ThisMachine},
         Verdict::Ok},
        {"a loopback address",
         [](TableResolver& t) { t.Mx(Domain, 10, Mail).Address(Mail, "127.0.0.1"); },
         {Destination::Loopback},
         Verdict::Wrong},
        {"another machine",
         [](TableResolver& t) { t.Mx(Domain, 10, "mx.example.net").Address("mx.example.net", "198.51.100.1"); },
         {Destination::OtherMachine},
         Verdict::Wrong},
        {"a name without address",
         [](TableResolver& t) { t.Mx(Domain, 10, "gone.example.com"); },
         {Destination::NoAddress},
         Verdict::Wrong},
        {"a backup elsewhere is no fault, by preference",
         [](TableResolver& t) {
             // The backup at 20 is added first, yet the expected destinations list this machine
             // first. Exchanges are reported in preference order, not insertion order.
             t.Mx(Domain, 20, "backup.example.net").Address("backup.example.net", "198.51.100.1");
             // Mail has one address that is not this machine's besides Public, and it still counts
             // as ThisMachine.
             t.Mx(Domain, 10, Mail).Address(Mail, "2001:db8::9").Address(Mail, Public);
         },
         {Destination::ThisMachine, Destination::OtherMachine},
         Verdict::Ok},
        {"a loopback exchange beside this machine",
         [](TableResolver& t) {
             t.Mx(Domain, 10, Mail).Address(Mail, Public);
             t.Mx(Domain, 20, "local.example.com").Address("local.example.com", "::1");
         },
         {Destination::ThisMachine, Destination::Loopback},
         Verdict::Wrong},
        {"an exchange whose addresses get no answer",
         [](TableResolver& t) {
             // Both address look-ups fail, so the destination is NoAnswer and the verdict
             // CannotTell, not Wrong.
             t.Mx(Domain, 10, Mail);
             t.Set(Mail, RecordType::A, TableResolver::Failed(NoAnswerReason::ServerFailure));
             t.Set(Mail, RecordType::Aaaa, TableResolver::Failed(NoAnswerReason::Refused));
         },
         {Destination::NoAnswer},
         Verdict::CannotTell},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MxFinding mx = Check(c.zone, machine).Mx;
        // ASSERT here keeps the index loop below from reading past a shorter Exchanges list.
        ASSERT_EQ(mx.Found, MxFinding::Kind::Exchanges);
        ASSERT_EQ(mx.Exchanges.size(), c.where.size());
        for (std::size_t i = 0; i < c.where.size(); ++i) {
            EXPECT_EQ(mx.Exchanges[i].Where, c.where[i]) << i;
        }
        EXPECT_EQ(mx.Judged, c.verdict);
    }
}

// RFC 2181 section 10.3 and RFC 5321 section 5.1: an MX names a host by
// its own name, never an alias or an address; a lower preference
// elsewhere takes the mail first.
TEST(DnsCheck, AnMxMustNameAHostAndThisMachineAsABackupIsSaid)
{
    const ThisMachine machine = MachineAt({Public});
    {
        // The MX names an alias. The exchange is followed to srv1.example.net and to this machine,
        // but the MX is still Wrong.
        const MxFinding mx = Check(
                                 [](TableResolver& t) {
                                     t.Mx(Domain, 10, Mail).Alias(Mail, "srv1.example.net");
                                     t.Address("srv1.example.net", Public);
                                 },
                                 machine)
                                 .Mx;
        ASSERT_EQ(mx.Exchanges.size(), 1U);
        EXPECT_EQ(mx.Exchanges[0].CanonicalName, "srv1.example.net");
        EXPECT_EQ(mx.Exchanges[0].Where, Destination::ThisMachine);
        EXPECT_EQ(mx.Judged, Verdict::Wrong);
    }
    {
        TableResolver table;
        table.Mx(Domain, 10, "192.0.2.2").Mx(Domain, 20, Mail).Address(Mail, Public);
        const MxFinding mx = Check(table, machine).Mx;
        ASSERT_EQ(mx.Exchanges.size(), 2U);
        EXPECT_TRUE(mx.Exchanges[0].IsAddress);
        EXPECT_EQ(mx.Judged, Verdict::Wrong);
        // An address is never asked for as a name.
        EXPECT_EQ(table.RoundOf("192.0.2.2", RecordType::A), -1);
    }
    // Another exchange at 5 takes mail before this machine's 10, so BackupOnly is true. At an
    // equal 10 or a worse 20 it is false, and the verdict is Ok in all three.
    for (const auto& [preference, backupOnly] : {std::pair<uint16_t, bool>{5, true}, {10, false}, {20, false}}) {
        const MxFinding mx =
            Check(
                [&](TableResolver& t) {
                    t.Mx(Domain, 10, Mail).Address(Mail, Public);
                    t.Mx(Domain, preference, "mx.example.net").Address("mx.example.net", "198.51.100.1");
                },
                machine)
                .Mx;
        EXPECT_EQ(mx.Judged, Verdict::Ok) << preference;
        EXPECT_EQ(mx.BackupOnly, backupOnly) << preference;
    }
}

TEST(DnsCheck, WithoutMxSaysWhereMailGoesInstead)
{
    const ThisMachine machine = MachineAt({Public});
    {
        // Without MX, mail falls back to the domain's own address. Here that address is this
        // machine, but the missing MX is still Missing.
        const MxFinding mx = Check([](TableResolver& t) { t.Address(Domain, Public); }, machine).Mx;
        EXPECT_EQ(mx.Found, MxFinding::Kind::NoMx);
        EXPECT_EQ(mx.FallbackWhere, Destination::ThisMachine);
        EXPECT_EQ(mx.Judged, Verdict::Missing);
    }
    {
        const MxFinding mx = Check([](TableResolver&) {}, machine).Mx;
        EXPECT_EQ(mx.Found, MxFinding::Kind::NoMx);
        EXPECT_EQ(mx.FallbackWhere, Destination::NoAddress);
        EXPECT_EQ(mx.Judged, Verdict::Missing);
    }
    {
        // A lone null MX (preference 0, empty name) says the domain takes no mail, which is Wrong
        // for a machine meant to receive it.
        const MxFinding mx = Check([](TableResolver& t) { t.Mx(Domain, 0, ""); }, machine).Mx;
        EXPECT_EQ(mx.Found, MxFinding::Kind::NullMx);
        EXPECT_EQ(mx.Judged, Verdict::Wrong);
    }
    {
        // A null MX may only stand alone (RFC 7505 section 3): beside an
        // exchange that leads here it is wrong, and no exchange of its own.
        const MxFinding mx =
            Check([](TableResolver& t) { t.Mx(Domain, 0, "").Mx(Domain, 10, Mail).Address(Mail, Public); }, machine).Mx;
        EXPECT_EQ(mx.Found, MxFinding::Kind::Exchanges);
        EXPECT_EQ(mx.NullPreference, std::optional<uint16_t>(0));
        ASSERT_EQ(mx.Exchanges.size(), 1U);
        EXPECT_EQ(mx.Exchanges[0].Name, Mail);
        EXPECT_EQ(mx.Judged, Verdict::Wrong);
    }
    {
        // The MX query times out while TXT answers, so only the MX finding becomes CannotTell.
        const MxFinding mx = Check(
                                 [](TableResolver& t) {
                                     t.Set(Domain, RecordType::Mx, TableResolver::Failed(NoAnswerReason::TimedOut));
                                     t.Txt(Domain, "v=spf1 -all");
                                 },
                                 machine)
                                 .Mx;
        EXPECT_EQ(mx.Found, MxFinding::Kind::NoAnswer);
        EXPECT_EQ(mx.Judged, Verdict::CannotTell);
    }
}

// The world reaches no private address: an MX that leads to one is wrong,
// even where it is this machine's own.
TEST(DnsCheck, AMachineWithOnlyPrivateAddressesCannotTellAboutPublicOnes)
{
    // The machine has no public address, so a public exchange address cannot be matched to it.
    // Private addresses, its own or not, are Wrong.
    const ThisMachine machine = MachineAt({"127.0.0.1", "10.0.0.5", "fd00::5", "fe80::5"});
    const auto where = [&](std::string_view address) {
        const DnsFindings findings =
            Check([&](TableResolver& t) { t.Mx(Domain, 10, Mail).Address(Mail, address); }, machine);
        return std::make_pair(findings.Mx.Exchanges.front().Where, findings.Mx.Judged);
    };
    EXPECT_EQ(where("203.0.113.5"), std::make_pair(Destination::CannotTell, Verdict::CannotTell));
    EXPECT_EQ(where("10.0.0.5"), std::make_pair(Destination::OwnPrivate, Verdict::Wrong));
    EXPECT_EQ(where("fd00::5"), std::make_pair(Destination::OwnPrivate, Verdict::Wrong));
    EXPECT_EQ(where("10.0.0.9"), std::make_pair(Destination::Private, Verdict::Wrong));
    EXPECT_EQ(where("100.64.0.1"), std::make_pair(Destination::Private, Verdict::Wrong));
    EXPECT_EQ(where("fe80::9"), std::make_pair(Destination::Private, Verdict::Wrong));
    EXPECT_EQ(where("127.0.0.1"), std::make_pair(Destination::Loopback, Verdict::Wrong));
}

// Each case serves these TXT records at _dmarc.example.com and checks the kind, the applied policy
// and the verdict.
TEST(DnsCheck, ReadsTheDmarcPolicyAndNeverTakesNoRecordForPNone)
{
    const struct {
        std::string what;
        std::vector<std::string> records;
        DmarcFinding::Kind kind;
        std::string policy;
        Verdict verdict;
    } cases[] = {
        {"quarantine",
         {"v=DMARC1; p=quarantine; rua=mailto:dmarc@example.com"},
         DmarcFinding::Kind::Policy,
         "quarantine",
         Verdict::Ok},
        {"none is a policy", {"v=DMARC1; p=none"}, DmarcFinding::Kind::Policy, "none", Verdict::Ok},
        {"blanks around tags", {"v = DMARC1 ;  p = Reject ;"}, DmarcFinding::Kind::Policy, "reject", Verdict::Ok},
        {"tag names in any letter case", {"V=DMARC1; P=reject"}, DmarcFinding::Kind::Policy, "reject", Verdict::Ok},
        {"p after other tags",
         {"v=DMARC1;rua=mailto:a@example.com;p=reject"},
         DmarcFinding::Kind::Policy,
         "reject",
         Verdict::Ok},
        {"no record at all", {}, DmarcFinding::Kind::NoRecord, "", Verdict::Missing},
        // RFC 7489 section 6.6.3: reports asked for, no valid policy: p=none.
        {"reports stand in for a policy",
         {"v=DMARC1; rua=mailto:d@example.com"},
         DmarcFinding::Kind::Policy,
         "none",
         Verdict::Ok},
        // ... but a policy the owner asked for that receivers do not apply is wrong.
        {"reports stand in for a bad policy",
         {"v=DMARC1; p=block; rua=mailto:d@example.com"},
         DmarcFinding::Kind::Policy,
         "none",
         Verdict::Wrong},
        {"reports stand in for a bad sp",
         {"v=DMARC1; p=reject; sp=all; rua=mailto:d@example.com"},
         DmarcFinding::Kind::Policy,
         "none",
         Verdict::Wrong},
        {"a bad sp sets the record aside",
         {"v=DMARC1; p=reject; sp=block"},
         DmarcFinding::Kind::NoPolicy,
         "",
         Verdict::Wrong},
        {"a rua that holds no URI asks for nothing",
         {"v=DMARC1; rua=dmarc"},
         DmarcFinding::Kind::NoPolicy,
         "",
         Verdict::Wrong},
        {"other text only", {"hello", "v=dmarc1; p=reject"}, DmarcFinding::Kind::NoRecord, "", Verdict::Missing},
        // Receivers ignore it, but its owner meant a record.
        {"v=DMARC1 not first",
         {"p=reject; v=DMARC1", "verification=abc"},
         DmarcFinding::Kind::Misplaced,
         "",
         Verdict::Wrong},
        {"beside a record receivers read, v=DMARC1 not first changes nothing",
         {"p=reject; v=DMARC1", "v=DMARC1; p=none"},
         DmarcFinding::Kind::Policy,
         "none",
         Verdict::Ok},
        {"pct and t are read, the policy stays",
         {"v=DMARC1; p=reject; pct=0; t=y"},
         DmarcFinding::Kind::Policy,
         "reject",
         Verdict::Ok},
        {"two records", {"v=DMARC1; p=reject", "v=DMARC1; p=none"}, DmarcFinding::Kind::TwoRecords, "", Verdict::Wrong},
        {"no policy", {"v=DMARC1; pct=50"}, DmarcFinding::Kind::NoPolicy, "", Verdict::Wrong},
        {"an unknown policy", {"v=DMARC1; p=block"}, DmarcFinding::Kind::NoPolicy, "", Verdict::Wrong},
    };
    // A new check per case, with MachineAt({Public}), so only DMARC varies.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DnsFindings findings = Check(
            [&](TableResolver& t) {
                for (const std::string& record : c.records) {
                    t.Txt("_dmarc.example.com", record);
                }
            },
            MachineAt({Public}));
        EXPECT_EQ(findings.Dmarc.Name, "_dmarc.example.com");
        EXPECT_EQ(findings.Dmarc.Found, c.kind);
        EXPECT_EQ(findings.Dmarc.Applied, c.policy);
        EXPECT_EQ(findings.Dmarc.Judged, c.verdict);
    }
    // Reads the DMARC finding for a single record, for the pct and t checks below.
    const auto read = [](std::string record) {
        return Check([&](TableResolver& t) { t.Txt("_dmarc.example.com", record); }, MachineAt({Public})).Dmarc;
    };
    // pct=0 with t=y gives 0 and testing. pct=101 and pct=x are out of range or unreadable and
    // give the default 100, and t=n is not testing.
    for (const auto& [record, percent, testing] : {std::tuple{"v=DMARC1; p=reject; pct=0; t=y", 0, true},
                                                   {"v=DMARC1; p=reject; pct=101; t=n", 100, false},
                                                   {"v=DMARC1; p=reject; pct=x", 100, false}}) {
        const DmarcFinding dmarc = read(record);
        EXPECT_EQ(dmarc.Percent, percent) << record;
        EXPECT_EQ(dmarc.Testing, testing) << record;
    }
}

// RFC 7489 section 6.6.3: where the domain has no record, receivers apply
// its organisational domain's policy for subdomains (sp, else p), found
// with the Public Suffix List: under a suffix of two labels too.
TEST(DnsCheck, DmarcFallsBackToTheOrganisationalDomainsPolicy)
{
    // Under co.uk the organisational domain of sub.example.co.uk is example.co.uk. Its sp, or else
    // its p, applies when the subdomain has no record, and Inherited says so.
    const struct {
        std::string what;
        std::string domain;
        Zone zone;
        DmarcFinding::Kind kind;
        std::string applied;
        bool inherited;
        Verdict verdict;
    } cases[] = {
        {"p for subdomains", "sub.example.co.uk",
         [](TableResolver& t) { t.Txt("_dmarc.example.co.uk", "v=DMARC1; p=reject"); }, DmarcFinding::Kind::NoRecord,
         "reject", true, Verdict::Ok},
        {"sp before p", "a.b.example.co.uk",
         [](TableResolver& t) { t.Txt("_dmarc.example.co.uk", "v=DMARC1; p=reject; sp=quarantine"); },
         DmarcFinding::Kind::NoRecord, "quarantine", true, Verdict::Ok},
        {"the domain's own record first", "sub.example.co.uk",
         [](TableResolver& t) {
             t.Txt("_dmarc.sub.example.co.uk", "v=DMARC1; p=none");
             t.Txt("_dmarc.example.co.uk", "v=DMARC1; p=reject");
         },
         DmarcFinding::Kind::Policy, "none", false, Verdict::Ok},
        {"neither has one", "sub.example.co.uk", [](TableResolver&) {}, DmarcFinding::Kind::NoRecord, "", false,
         Verdict::Missing},
        // The organisational domain's is asked too, for what a replacement
        // must not weaken.
        {"the domain's own record wrong", "sub.example.co.uk",
         [](TableResolver& t) {
             // The subdomain's own record has a bad p but asks for reports, so none applies and it
             // is Wrong. It is not inherited even though the parent's record is good.
             t.Txt("_dmarc.sub.example.co.uk", "v=DMARC1; p=bogus; rua=mailto:d@example.co.uk");
             t.Txt("_dmarc.example.co.uk", "v=DMARC1; p=reject");
         },
         DmarcFinding::Kind::Policy, "none", false, Verdict::Wrong},
        {"v=DMARC1 not first: the organisational domain's applies, and it is wrong", "sub.example.co.uk",
         [](TableResolver& t) {
             // The subdomain's record is Misplaced, so receivers apply the parent's reject and
             // Inherited is true. The misplaced record itself still makes the verdict Wrong.
             t.Txt("_dmarc.sub.example.co.uk", "p=none; v=DMARC1");
             t.Txt("_dmarc.example.co.uk", "v=DMARC1; p=reject");
         },
         DmarcFinding::Kind::Misplaced, "reject", true, Verdict::Wrong},
        {"the organisational domain's set aside", "sub.example.co.uk",
         [](TableResolver& t) { t.Txt("_dmarc.example.co.uk", "v=DMARC1; p=reject; sp=all"); },
         DmarcFinding::Kind::NoRecord, "", false, Verdict::Missing},
        {"no answer for the organisational domain", "sub.example.co.uk",
         [](TableResolver& t) {
             // A failed parent query gives nothing to inherit, and CannotTell rather than Missing.
             t.Set("_dmarc.example.co.uk", RecordType::Txt, TableResolver::Failed(NoAnswerReason::ServerFailure));
         },
         DmarcFinding::Kind::NoRecord, "", false, Verdict::CannotTell},
        {"a domain that is its own organisational domain", "example.co.uk",
         [](TableResolver& t) { t.Txt("_dmarc.co.uk", "v=DMARC1; p=reject"); }, DmarcFinding::Kind::NoRecord, "", false,
         Verdict::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TableResolver table;
        c.zone(table);
        const DmarcFinding dmarc =
            DnsCheck::Run(c.domain, MachineAt({Public}), table, DnsResolver::Clock::now() + std::chrono::seconds(5))
                .Dmarc;
        EXPECT_EQ(dmarc.Found, c.kind);
        EXPECT_EQ(dmarc.Applied, c.applied);
        EXPECT_EQ(dmarc.Inherited, c.inherited);
        EXPECT_EQ(dmarc.Judged, c.verdict);
        // Both records are asked for at once, and above the organisational
        // domain nothing is.
        EXPECT_LE(table.RoundOf("_dmarc.example.co.uk", RecordType::Txt), 0);
        // For example.co.uk the organisational domain is the domain itself, so _dmarc.co.uk is
        // never asked.
        EXPECT_EQ(table.RoundOf("_dmarc.co.uk", RecordType::Txt), -1);
    }
}

// An answer holds the records of the name asked for, or of the end of its
// alias chain; where the server gave only the aliases, the end is asked.
TEST(DnsCheck, ReadsANamesRecordsAtTheEndOfItsAliasChain)
{
    // _dmarc.example.com aliases through a.example.net to b.example.net, where the policy is
    // found. CanonicalName records that end.
    TableResolver table;
    CompleteExampleDomain(table);
    table.Alias("_dmarc.example.com", "a.example.net").Alias("a.example.net", "b.example.net");
    table.Txt("b.example.net", "v=DMARC1; p=reject");
    const DmarcFinding dmarc = Check(table, MachineAt({Public})).Dmarc;
    EXPECT_EQ(dmarc.Found, DmarcFinding::Kind::Policy);
    EXPECT_EQ(dmarc.Applied, "reject");
    EXPECT_EQ(dmarc.CanonicalName, "b.example.net");

    // No end within reach: more aliases than a resolver follows.
    TableResolver chain;
    CompleteExampleDomain(chain);
    std::string name = "_dmarc.example.com";
    // Builds a chain of MostAliases + 1 aliases, from c0 onwards, which is one more than
    // AnswerBook follows. The TXT at its end is never reached, so the result is NoAnswer and
    // Unreadable.
    for (std::size_t i = 0; i <= AnswerBook::MostAliases; ++i) {
        const std::string next = "c" + std::to_string(i) + ".example.net";
        chain.Alias(name, next);
        name = next;
    }
    chain.Txt(name, "v=DMARC1; p=reject");
    const DmarcFinding unreached = Check(chain, MachineAt({Public})).Dmarc;
    EXPECT_EQ(unreached.Found, DmarcFinding::Kind::NoAnswer);
    EXPECT_EQ(unreached.Failure.Reason, NoAnswerReason::Unreadable);
}

TEST(DnsCheck, FollowsEachReverseNameBackToItsAddress)
{
    const ThisMachine machine = MachineAt({"127.0.0.1", Public, "2001:db8::2", "10.0.0.5", "fe80::1", "169.254.0.9"});
    TableResolver table;
    // Public's PTR gives two names. other.example.net leads elsewhere, but Mail leads back to
    // Public, so the finding is ResolvesBack with Mail confirmed.
    table.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr,
              TableResolver::Texts({"other.example.net", std::string(Mail)}));
    table.Address("other.example.net", "198.51.100.4").Address(Mail, Public);
    table.Set(IpAddress::Parse("2001:db8::2")->ReverseName(), RecordType::Ptr,
              TableResolver::Texts({"v6.example.com"}));
    // v6.example.com resolves to ::3, not ::2, so the IPv6 reverse name is NotBack and Wrong.
    table.Address("v6.example.com", "2001:db8::3");
    const std::vector<PtrFinding> ptr = Check(table, machine).Ptr;

    // Loopback and link-local addresses have no reverse name worth asking.
    ASSERT_EQ(ptr.size(), 3U);
    EXPECT_EQ(ptr[0].Address, *IpAddress::Parse("10.0.0.5"));
    EXPECT_EQ(ptr[0].Found, PtrFinding::Kind::NoName);
    // The world never sees a private address: its missing name is no fault.
    EXPECT_EQ(ptr[0].Judged, Verdict::CannotTell);
    EXPECT_EQ(ptr[1].Found, PtrFinding::Kind::ResolvesBack);
    EXPECT_EQ(ptr[1].ConfirmedName, Mail);
    EXPECT_EQ(ptr[1].Judged, Verdict::Ok);
    EXPECT_EQ(ptr[2].Found, PtrFinding::Kind::NotBack);
    EXPECT_EQ(ptr[2].Judged, Verdict::Wrong);
    // An IPv6 name is followed back through AAAA only.
    EXPECT_EQ(table.RoundOf("v6.example.com", RecordType::A), -1);
}

TEST(DnsCheck, WithOnlyPrivateAddressesThePublicReverseNameCannotBeLookedUp)
{
    // With only private addresses, the private one is CannotTell. A second finding stands for the
    // unknown public address, PublicUnknown.
    const std::vector<PtrFinding> ptr = Check([](TableResolver&) {}, MachineAt({"127.0.0.1", "192.168.1.20"})).Ptr;
    ASSERT_EQ(ptr.size(), 2U);
    EXPECT_EQ(ptr[0].Judged, Verdict::CannotTell);
    EXPECT_EQ(ptr[1].Found, PtrFinding::Kind::PublicUnknown);
    EXPECT_EQ(ptr[1].Judged, Verdict::CannotTell);
}

TEST(DnsCheck, AResolverThatDoesNotAnswerGivesNoVerdictAndNothingToPublish)
{
    // Each reason in turn fails every type for the domain and for _dmarc. The check is then
    // unanswered with that reason and publishes nothing.
    for (const NoAnswerReason reason :
         {NoAnswerReason::ServerFailure, NoAnswerReason::Refused, NoAnswerReason::ConnectionRefused}) {
        TableResolver table;
        for (const std::string_view name : {Domain, std::string_view("_dmarc.example.com")}) {
            for (const RecordType type : {RecordType::Mx, RecordType::Txt, RecordType::A, RecordType::Aaaa}) {
                table.Set(name, type, TableResolver::Failed(reason));
            }
        }
        const DnsFindings findings = Check(table, MachineAt({Public}));
        EXPECT_FALSE(findings.Answered);
        EXPECT_EQ(findings.Failure.Reason, reason);
        EXPECT_TRUE(findings.Publish.empty());
        // Server reports what the table resolver gives as its address.
        EXPECT_EQ(findings.Server, "192.0.2.53");
    }
}

// MX, TXT and DMARC never answer. With a 100 ms deadline the run ends well within five seconds, as
// TimedOut.
TEST(DnsCheck, ASilentResolverEndsAtTheDeadlineAsTimedOut)
{
    TableResolver table;
    Complete(table);
    for (const RecordType type : {RecordType::Mx, RecordType::Txt}) {
        table.Silent(Domain, type);
    }
    table.Silent("_dmarc.example.com", RecordType::Txt);
    const auto started = DnsResolver::Clock::now();
    const DnsFindings findings = Check(table, MachineAt({Public}), std::chrono::milliseconds(100));
    EXPECT_LT(DnsResolver::Clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(findings.Answered);
    EXPECT_EQ(findings.Failure.Reason, NoAnswerReason::TimedOut);
}

// Only the DMARC query fails. MX and SPF are still judged Ok, and DMARC is CannotTell rather than
// Missing, so nothing is proposed for publishing.
TEST(DnsCheck, APartAnswerIsJudgedPartByPart)
{
    TableResolver table;
    Complete(table);
    table.Set("_dmarc.example.com", RecordType::Txt, TableResolver::Failed(NoAnswerReason::ServerFailure));
    const DnsFindings findings = Check(table, MachineAt({Public}));
    EXPECT_TRUE(findings.Answered);
    EXPECT_EQ(findings.Mx.Judged, Verdict::Ok);
    EXPECT_EQ(findings.Spf.Judged, Verdict::Ok);
    EXPECT_EQ(findings.Dmarc.Found, DmarcFinding::Kind::NoAnswer);
    EXPECT_EQ(findings.Dmarc.Judged, Verdict::CannotTell);
    EXPECT_TRUE(findings.Publish.empty());
}

}  // namespace
}  // namespace bootwell
