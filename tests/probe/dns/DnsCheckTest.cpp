// The whole check over answers from a table: where MX leads, DMARC's
// policy, reverse names, a resolver that does not answer, and what to
// publish for each finding that is missing or wrong.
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

constexpr std::string_view Domain = "example.com";
constexpr std::string_view Public = "192.0.2.2";
constexpr std::string_view Mail = "mail.example.com";

DnsFindings Check(TableResolver& table, const ThisMachine& machine,
                  std::chrono::milliseconds within = std::chrono::seconds(5))
{
    return DnsCheck::Run(Domain, machine, table, DnsResolver::Clock::now() + within);
}

DnsFindings Check(const Zone& zone, const ThisMachine& machine)
{
    TableResolver table;
    zone(table);
    return Check(table, machine);
}

// A domain whose records all lead to this machine, at 192.0.2.2.
void Complete(TableResolver& t)
{
    t.Mx(Domain, 10, Mail).Address(Mail, Public);
    t.Txt(Domain, "v=spf1 mx -all");
    t.Txt("_dmarc.example.com", "v=DMARC1; p=quarantine");
    t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({std::string(Mail)}));
}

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
             t.Mx(Domain, 20, "backup.example.net").Address("backup.example.net", "198.51.100.1");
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
        ASSERT_EQ(mx.Found, MxFinding::Kind::Exchanges);
        ASSERT_EQ(mx.Exchanges.size(), c.where.size());
        for (std::size_t i = 0; i < c.where.size(); ++i) {
            EXPECT_EQ(mx.Exchanges[i].Where, c.where[i]) << i;
        }
        EXPECT_EQ(mx.Judged, c.verdict);
    }
}

TEST(DnsCheck, WithoutMxSaysWhereMailGoesInstead)
{
    const ThisMachine machine = MachineAt({Public});
    {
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
        const MxFinding mx = Check([](TableResolver& t) { t.Mx(Domain, 0, ""); }, machine).Mx;
        EXPECT_EQ(mx.Found, MxFinding::Kind::NullMx);
        EXPECT_EQ(mx.Judged, Verdict::Wrong);
    }
    {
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
        {"reports stand in for a bad policy",
         {"v=DMARC1; p=block; rua=mailto:d@example.com"},
         DmarcFinding::Kind::Policy,
         "none",
         Verdict::Ok},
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
        {"other text only",
         {"hello", "v=dmarc1; p=reject", "p=reject; v=DMARC1"},
         DmarcFinding::Kind::NoRecord,
         "",
         Verdict::Missing},
        {"two records", {"v=DMARC1; p=reject", "v=DMARC1; p=none"}, DmarcFinding::Kind::TwoRecords, "", Verdict::Wrong},
        {"no policy", {"v=DMARC1; pct=50"}, DmarcFinding::Kind::NoPolicy, "", Verdict::Wrong},
        {"an unknown policy", {"v=DMARC1; p=block"}, DmarcFinding::Kind::NoPolicy, "", Verdict::Wrong},
    };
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
}

TEST(DnsCheck, FollowsEachReverseNameBackToItsAddress)
{
    const ThisMachine machine = MachineAt({"127.0.0.1", Public, "2001:db8::2", "10.0.0.5", "fe80::1", "169.254.0.9"});
    TableResolver table;
    table.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr,
              TableResolver::Texts({"other.example.net", std::string(Mail)}));
    table.Address("other.example.net", "198.51.100.4").Address(Mail, Public);
    table.Set(IpAddress::Parse("2001:db8::2")->ReverseName(), RecordType::Ptr,
              TableResolver::Texts({"v6.example.com"}));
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
    const std::vector<PtrFinding> ptr = Check([](TableResolver&) {}, MachineAt({"127.0.0.1", "192.168.1.20"})).Ptr;
    ASSERT_EQ(ptr.size(), 2U);
    EXPECT_EQ(ptr[0].Judged, Verdict::CannotTell);
    EXPECT_EQ(ptr[1].Found, PtrFinding::Kind::PublicUnknown);
    EXPECT_EQ(ptr[1].Judged, Verdict::CannotTell);
}

TEST(DnsCheck, AResolverThatDoesNotAnswerGivesNoVerdictAndNothingToPublish)
{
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
        EXPECT_EQ(findings.Server, "192.0.2.53");
    }
}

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

// The zone lines of each step, with its kind first: "+" add, "-" remove,
// "?" ask the provider, "!" needs the public address.
std::vector<std::string> Lines(const std::vector<PublishStep>& steps)
{
    std::vector<std::string> lines;
    for (const PublishStep& step : steps) {
        const char* kinds = "+-?!";
        lines.push_back(kinds[static_cast<int>(step.Step)] +
                        (step.Step == PublishStep::Kind::NeedsPublicAddress
                             ? step.Record.Name + " " + std::string(step.Record.Type)
                             : step.Record.Line()));
    }
    return lines;
}

TEST(DnsCheck, PublishesWhatIsMissingAndReplacesWhatIsWrong)
{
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
        {"mail.example.com already held elsewhere",
         [](TableResolver& t) {
             t.Txt(Domain, "v=spf1 mx -all").Txt("_dmarc.example.com", "v=DMARC1; p=none");
             t.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({std::string(Mail)}));
             t.Address(Mail, "198.51.100.9").Address(Mail, Public);
         },
         MachineAt({Public}),
         {"+example.com. IN MX 10 mail.example.com.", "-mail.example.com. IN A 198.51.100.9"}},
        {"mail for another machine",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{5, "mx.example.net"}}));
             t.Address("mx.example.net", "198.51.100.1");
         },
         MachineAt({Public}),
         {"-example.com. IN MX 5 mx.example.net.", "+example.com. IN MX 10 mail.example.com."}},
        {"a null MX",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{0, ""}}));
         },
         MachineAt({Public}),
         {"-example.com. IN MX 0 .", "+example.com. IN MX 10 mail.example.com."}},
        {"an SPF record that leaves this machine out keeps what it allows",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 include:_spf.example.net ~all"}));
             t.Txt("_spf.example.net", "v=spf1 ip4:198.51.100.0/24 -all");
         },
         MachineAt({Public, "2001:db8::2"}),
         {"-example.com. IN TXT \"v=spf1 include:_spf.example.net ~all\"",
          "+example.com. IN TXT \"v=spf1 include:_spf.example.net ip4:192.0.2.2 ip6:2001:db8::2 ~all\"",
          "?2.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa. IN PTR mail.example.com."}},
        {"two SPF records become one that allows what each did",
         [](TableResolver& t) {
             Complete(t);
             t.Txt(Domain, "v=spf1 a -all");
         },
         MachineAt({Public}),
         {"-example.com. IN TXT \"v=spf1 mx -all\"", "-example.com. IN TXT \"v=spf1 a -all\"",
          "+example.com. IN TXT \"v=spf1 mx a -all\""}},
        {"an SPF record that includes itself loses that term only",
         [](TableResolver& t) {
             Complete(t);
             t.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 include:example.com mx -all"}));
         },
         MachineAt({Public}),
         {"-example.com. IN TXT \"v=spf1 include:example.com mx -all\"", "+example.com. IN TXT \"v=spf1 mx -all\""}},
        {"a DMARC record without a valid policy keeps its other tags",
         [](TableResolver& t) {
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

TEST(ZoneRecord, WritesLinesAZoneFileTakes)
{
    EXPECT_EQ((ZoneRecord{"example.com", "MX", "10 mail.example.com."}.Line()),
              "example.com. IN MX 10 mail.example.com.");
    EXPECT_EQ(ZoneRecord::QuotedText("say \"hi\" \\ \x01\xff"), "\"say \\\"hi\\\" \\\\ \\001\\255\"");
    const std::string longText(300, 'x');
    EXPECT_EQ(ZoneRecord::QuotedText(longText), "\"" + std::string(255, 'x') + "\" \"" + std::string(45, 'x') + "\"");
    EXPECT_EQ(ZoneRecord::QuotedText(""), "\"\"");
}

}  // namespace
}  // namespace bootwell
