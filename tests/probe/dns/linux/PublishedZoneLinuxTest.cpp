// The records to publish, taken as the report gives them: in every case
// below the edited zones load in named-checkzone (which starts no server,
// and refuses data beside an alias, an MX that names one, and a record
// outside its zone), every record to remove is there as named, and the
// check asked again of a stub serving the edited zones finds nothing
// missing or wrong and nothing more to publish: one round puts it right.
#include "probe/dns/DnsCheck.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PublishedZone.h"
#include "tests/support/TableResolver.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/DnsStub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using Record = DnsZone::Record;

constexpr std::string_view ZoneChecker = "/usr/bin/named-checkzone";
// This machine's reverse names live in these zones, which the provider runs.
const std::vector<std::string> ReverseZones{"2.0.192.in-addr.arpa", "8.b.d.0.1.0.0.2.ip6.arpa"};

const ThisMachine Machine = test::MachineAt({"127.0.0.1", "192.0.2.2", "2001:db8::2"}, "srv1");

DnsFindings CheckAt(const std::vector<Record>& records, std::string_view domain)
{
    DnsStub stub{DnsZone(records)};
    EXPECT_TRUE(stub.Listening()) << stub.Error();
    return DnsCheck::Run(domain, Machine, DnsServerAddress::Parse(stub.Address()).Server, std::chrono::seconds(5));
}

bool AllRight(const DnsFindings& findings)
{
    const auto right = [](Verdict verdict) { return verdict == Verdict::Ok; };
    return right(findings.Mx.Judged) && right(findings.Spf.Judged) && right(findings.Dmarc.Judged) &&
           std::all_of(findings.Ptr.begin(), findings.Ptr.end(),
                       [&](const PtrFinding& ptr) { return right(ptr.Judged); });
}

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

std::vector<Record> Usual(std::vector<Record> more)
{
    std::vector<Record> records{
        {"_spf.provider.example", DnsZone::Txt, "v=spf1 ip4:198.51.100.0/24 ip6:2001:db8:5::/48 -all"},
        {"mx.provider.example", DnsZone::A, "198.51.100.25"},
    };
    records.insert(records.end(), more.begin(), more.end());
    return records;
}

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

TEST(PublishedZoneLinux, OneRoundOfTheRecordsToPublishPutsEachZoneRightAndKeepsItValid)
{
    ScratchFolder folder;
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        const DnsFindings before = CheckAt(c.records, c.domain);
        ASSERT_TRUE(before.Answered);
        EXPECT_FALSE(AllRight(before)) << Verdicts(before);

        test::PublishedZone zone{c.records, {}};
        zone.Take(before.Publish);
        EXPECT_EQ(zone.Misfits, std::vector<std::string>{}) << Verdicts(before);

        std::vector<std::string> zones = c.zones;
        zones.insert(zones.end(), ReverseZones.begin(), ReverseZones.end());
        for (const Record& record : zone.Records) {
            EXPECT_TRUE(std::any_of(zones.begin(), zones.end(),
                                    [&](const std::string& origin) {
                                        return record.Name == origin || record.Name.ends_with("." + origin);
                                    }))
                << record.Name << " is in none of the zones";
        }
        for (const std::string& origin : zones) {
            const std::string file = folder.WriteFile(origin + ".zone", zone.ZoneFile(origin));
            const test::ProgramResult checked =
                test::RunProgram(std::string(ZoneChecker),
                                 {"-k", "fail", "-n", "fail", "-m", "fail", "-M", "fail", "-S", "fail", "-r", "fail",
                                  "-i", "local", origin, file},
                                 "");
            EXPECT_EQ(checked.ExitCode, 0) << origin << ":\n" << checked.Out << checked.Err << zone.ZoneFile(origin);
        }

        const DnsFindings after = CheckAt(zone.Records, c.domain);
        EXPECT_TRUE(AllRight(after)) << Verdicts(after);
        EXPECT_TRUE(after.Publish.empty()) << Verdicts(after);
    }
}

}  // namespace
}  // namespace bootwell
