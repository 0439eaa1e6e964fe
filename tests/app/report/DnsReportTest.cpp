// The report's DNS sections and the "dns" value of --json, from findings
// the check made of answers in a table: the lines each verdict gives, the
// zone lines to paste, texts from the language file, and records from the
// network that try to break a line.
#include "app/report/DnsReport.h"
#include "app/texts/DisplayTexts.h"
#include "probe/dns/DnsCheck.h"
#include "tests/support/TableResolver.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace bootwell {
namespace {

using test::MachineAt;
using test::TableResolver;
using Lines = std::vector<std::string>;

constexpr std::string_view Domain = "example.com";
constexpr std::string_view Public = "192.0.2.2";
constexpr std::string_view Mail = "mail.example.com";

class DnsReportTest : public ::testing::Test {
protected:
    DnsFindings Check(const ThisMachine& machine = MachineAt({"127.0.0.1", Public}))
    {
        return DnsCheck::Run(Domain, machine, table, DnsResolver::Clock::now() + std::chrono::seconds(5));
    }

    void Complete() { test::CompleteExampleDomain(table); }

    ScratchFolder install;
    DisplayTexts texts{install.PathOf("language/english.ini")};
    TableResolver table;
};

TEST_F(DnsReportTest, ADomainThatIsRightHasOneLineForEachRecordAndNothingToPublish)
{
    Complete();
    const DnsFindings findings = Check();
    EXPECT_EQ(
        DnsSectionLines(texts, findings),
        (Lines{"DNS for example.com:", "MX: mail.example.com (10) -> 192.0.2.2, this machine.",
               "SPF: \"v=spf1 mx -all\" allows 192.0.2.2.", "DMARC: \"v=DMARC1; p=quarantine\": policy quarantine.",
               "PTR: 192.0.2.2 -> mail.example.com, which resolves back to 192.0.2.2."}));
    EXPECT_EQ(PublishSectionLines(texts, findings), Lines{});
}

TEST_F(DnsReportTest, NothingPublishedYetSaysNoneAndGivesTheZoneLines)
{
    table.Txt(Domain, "some verification text");
    const DnsFindings findings = Check();
    EXPECT_EQ(DnsSectionLines(texts, findings),
              (Lines{"DNS for example.com:",
                     "MX: none, and example.com has no address record either: mail for it goes nowhere (an MX record "
                     "published just now can take hours to show).",
                     "SPF: none (a record published just now can take hours to show).",
                     "DMARC: none: no record at _dmarc.example.com (a record published just now can take hours to "
                     "show).",
                     "PTR: 192.0.2.2 has no reverse name (a record published just now can take hours to show)."}));
    EXPECT_EQ(PublishSectionLines(texts, findings),
              (Lines{"Records to publish for example.com:", "example.com. IN MX 10 mail.example.com.",
                     "mail.example.com. IN A 192.0.2.2", "example.com. IN TXT \"v=spf1 mx -all\"",
                     "_dmarc.example.com. IN TXT \"v=DMARC1; p=quarantine\"",
                     "; only whoever runs the address (the provider) can publish: 2.2.0.192.in-addr.arpa. IN PTR "
                     "mail.example.com."}));
}

TEST_F(DnsReportTest, WrongRecordsAreNamedForRemovalBeforeTheirReplacement)
{
    Complete();
    table.Set(Mail, RecordType::A, TableResolver::Addresses({"127.0.0.1"}));
    table.Txt(Domain, "v=spf1 include:_spf.example.net -all");
    table.Txt("_spf.example.net", "v=spf1 ip4:198.51.100.0/24 -all");
    table.Set("_dmarc.example.com", RecordType::Txt, TableResolver::Texts({"v=DMARC1; p=block"}));
    const DnsFindings findings = Check();
    EXPECT_EQ(DnsSectionLines(texts, findings),
              (Lines{"DNS for example.com:",
                     "MX: mail.example.com (10) -> 127.0.0.1, a loopback address: no other server can reach it.",
                     "SPF: 2 records begin with v=spf1, which makes SPF fail for every sender: \"v=spf1 mx -all\", "
                     "\"v=spf1 include:_spf.example.net -all\".",
                     "DMARC: \"v=DMARC1; p=block\" has no valid policy (p=none, quarantine or reject): receivers "
                     "ignore it.",
                     "PTR: 192.0.2.2 -> mail.example.com, none of which resolves back to 192.0.2.2."}));
    EXPECT_EQ(PublishSectionLines(texts, findings),
              (Lines{"Records to publish for example.com:", "; remove: mail.example.com. IN A 127.0.0.1",
                     "mail.example.com. IN A 192.0.2.2", "; remove: example.com. IN TXT \"v=spf1 mx -all\"",
                     "; remove: example.com. IN TXT \"v=spf1 include:_spf.example.net -all\"",
                     "example.com. IN TXT \"v=spf1 mx include:_spf.example.net -all\"",
                     "; remove: _dmarc.example.com. IN TXT \"v=DMARC1; p=block\"",
                     "_dmarc.example.com. IN TXT \"v=DMARC1; p=quarantine\""}));
}

TEST_F(DnsReportTest, EachSpfResultAndWhyItCannotBeToldHasItsWords)
{
    const struct {
        std::string record;
        std::string line;
    } cases[] = {
        {"v=spf1 ~all", "SPF: \"v=spf1 ~all\" does not allow 192.0.2.2: the result is softfail."},
        {"v=spf1 include:_spf.example.net -all",
         "SPF: \"v=spf1 include:_spf.example.net -all\" does not allow 192.0.2.2: at example.com, "
         "\"include:_spf.example.net\" includes a domain that has no SPF record, a permanent error."},
        {"v=spf1 exists:%{i}.relay.example.com -all",
         "SPF: \"v=spf1 exists:%{i}.relay.example.com -all\": cannot tell whether it allows 192.0.2.2: bootwell "
         "does not evaluate \"exists:%{i}.relay.example.com\"."},
        {"v=spf1 ip4:192.0.2.0/33",
         "SPF: \"v=spf1 ip4:192.0.2.0/33\" fails for every sender: at example.com, the term "
         "\"ip4:192.0.2.0/33\" is not valid."},
        {"v=spf1 a:slow.example.com -all",
         "SPF: \"v=spf1 a:slow.example.com -all\": cannot tell whether it allows 192.0.2.2: no answer for "
         "slow.example.com (the server refused the query (REFUSED))."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        table = TableResolver();
        table.Txt(Domain, c.record);
        table.Set("slow.example.com", RecordType::A, TableResolver::Failed(NoAnswerReason::Refused));
        const Lines lines = DnsSectionLines(texts, Check());
        ASSERT_GE(lines.size(), 3U);
        EXPECT_EQ(lines[2], c.line);
    }
}

TEST_F(DnsReportTest, OnlyPrivateAddressesGiveCannotTellAndNoGuessedAddress)
{
    table.Mx(Domain, 10, Mail).Address(Mail, "203.0.113.5");
    table.Txt(Domain, "v=spf1 ip4:203.0.113.0/24 -all");
    table.Txt("_dmarc.example.com", "v=DMARC1; p=none");
    const DnsFindings findings = Check(MachineAt({"127.0.0.1", "10.0.0.5"}));
    EXPECT_EQ(DnsSectionLines(texts, findings),
              (Lines{"DNS for example.com:",
                     "MX: mail.example.com (10) -> 203.0.113.5, cannot tell whether that is this machine, which has "
                     "only private addresses.",
                     "SPF: \"v=spf1 ip4:203.0.113.0/24 -all\": cannot tell whether it allows this machine's public "
                     "address, which cannot be known from here (\"ip4:203.0.113.0/24\" names public addresses).",
                     "DMARC: \"v=DMARC1; p=none\": policy none.",
                     "PTR: 10.0.0.5 has no reverse name; it is a private address, which the world does not see.",
                     "PTR: this machine has only private addresses: the reverse name of the public address the world "
                     "sees cannot be looked up from here."}));
    EXPECT_EQ(PublishSectionLines(texts, findings), Lines{});

    table = TableResolver();
    EXPECT_EQ(
        PublishSectionLines(texts, Check(MachineAt({"10.0.0.5"}))),
        (Lines{"Records to publish for example.com:", "example.com. IN MX 10 mail.example.com.",
               "; mail.example.com. needs an A record with the public address the world reaches this machine "
               "at, which cannot be known from here",
               "example.com. IN TXT \"v=spf1 mx -all\"", "_dmarc.example.com. IN TXT \"v=DMARC1; p=quarantine\""}));
}

TEST_F(DnsReportTest, SaysWhatAnExpertWouldOfAliasesPrivateAddressesAndInheritedPolicies)
{
    const struct {
        std::string what;
        std::function<void(TableResolver&)> zone;
        std::string domain;
        Lines lines;
    } cases[] = {
        {"exchanges an MX may not name, and one the world cannot reach",
         [](TableResolver& t) {
             t.Mx(Domain, 10, "192.0.2.9").Mx(Domain, 20, "smtp.example.com").Mx(Domain, 30, "relay.example.com");
             t.Alias("smtp.example.com", "srv.example.net").Address("srv.example.net", Public);
             t.Address("relay.example.com", "10.1.2.3");
         },
         "example.com",
         {"MX: 192.0.2.9 (10) is an address, not a host name: senders look it up as a name and find no host (RFC 5321 "
          "section 5.1).",
          "MX: smtp.example.com (20) -> 192.0.2.2, this machine.",
          "MX: smtp.example.com is an alias (CNAME) of srv.example.net: an MX must name the host itself, not an alias "
          "(RFC 2181 section 10.3).",
          "MX: relay.example.com (30) -> 10.1.2.3, a private address, which no server outside can reach."}},
        {"this machine's own private address, and a backup only",
         [](TableResolver& t) {
             t.Mx(Domain, 10, "mx.example.net").Address("mx.example.net", "198.51.100.1");
             t.Mx(Domain, 20, Mail).Address(Mail, Public);
             t.Mx(Domain, 30, "lan.example.com").Address("lan.example.com", "10.0.0.5");
         },
         "example.com",
         {"MX: mx.example.net (10) -> 198.51.100.1, another machine.",
          "MX: mail.example.com (20) -> 192.0.2.2, this machine.",
          "MX: lan.example.com (30) -> 10.0.0.5, this machine's private address, which no server outside can reach."}},
        {"a backup only",
         [](TableResolver& t) {
             t.Mx(Domain, 10, "mx.example.net").Address("mx.example.net", "198.51.100.1");
             t.Mx(Domain, 20, Mail).Address(Mail, Public);
         },
         "example.com",
         {"MX: mx.example.net (10) -> 198.51.100.1, another machine.",
          "MX: mail.example.com (20) -> 192.0.2.2, this machine.",
          "MX: this machine is only a backup: mail goes first to mx.example.net (10), another machine."}},
        {"a null MX beside a real one",
         [](TableResolver& t) { t.Mx(Domain, 0, "").Mx(Domain, 10, Mail).Address(Mail, Public); },
         "example.com",
         {"MX: \"0 .\", a null MX that says example.com takes no mail, stands beside other MX records, which it may "
          "not (RFC 7505).",
          "MX: mail.example.com (10) -> 192.0.2.2, this machine."}},
        {"an SPF record that lets every server pass",
         [](TableResolver& t) {
             t.Mx(Domain, 10, Mail).Address(Mail, Public);
             t.Txt(Domain, "v=spf1 mx +all");
         },
         "example.com",
         {"SPF: \"v=spf1 mx +all\" allows 192.0.2.2.",
          "SPF: \"v=spf1 mx +all\" lets every server send as the domain (\"+all\"): anyone may."}},
        {"?all leaves others neutral, which is no pass",
         [](TableResolver& t) {
             t.Mx(Domain, 10, Mail).Address(Mail, Public);
             t.Txt(Domain, "v=spf1 mx ?all");
         },
         "example.com",
         {"SPF: \"v=spf1 mx ?all\" leaves every other server neutral (\"?all\"): receivers neither pass nor fail "
          "their mail, so SPF keeps no one from sending as the domain."}},
        {"pct and t, read both ways",
         [](TableResolver& t) { t.Txt("_dmarc.example.com", "v=DMARC1; p=reject; pct=0; t=y"); },
         "example.com",
         {"DMARC: \"v=DMARC1; p=reject; pct=0; t=y\": policy reject.",
          "DMARC: pct=0: receivers that follow RFC 7489 apply reject to 0% of the mail that fails and quarantine to "
          "the rest; those that follow DMARCbis ignore pct and apply reject to all of it.",
          "DMARC: t=y: receivers that follow DMARCbis apply quarantine instead of reject while the policy is tested; "
          "those that follow RFC 7489 ignore t and apply reject."}},
        {"v=DMARC1 not first",
         [](TableResolver& t) { t.Txt("_dmarc.example.com", "p=reject; v=DMARC1"); },
         "example.com",
         {"DMARC: \"p=reject; v=DMARC1\" at _dmarc.example.com is no DMARC record to receivers, who ignore it: "
          "v=DMARC1 must come first."}},
        {"a domain that is an alias",
         [](TableResolver& t) {
             t.Alias("sub.example.com", "example.net").Txt("example.net", "v=spf1 ip4:192.0.2.2 -all");
         },
         "sub.example.com",
         {"SPF: sub.example.com is an alias (CNAME) of example.net, whose records these are.",
          "SPF: \"v=spf1 ip4:192.0.2.2 -all\" allows 192.0.2.2."}},
        {"reports stand in for a policy",
         [](TableResolver& t) { t.Txt("_dmarc.example.com", "v=DMARC1; p=blocked; rua=mailto:d@example.com"); },
         "example.com",
         {"DMARC: \"v=DMARC1; p=blocked; rua=mailto:d@example.com\" has no valid policy (p=none, quarantine or "
          "reject, and sp too where given), but asks for reports (rua): receivers act as p=none."}},
        {"the organisational domain's policy",
         [](TableResolver& t) { t.Txt("_dmarc.example.co.uk", "v=DMARC1; p=reject; sp=quarantine"); },
         "sub.example.co.uk",
         {"DMARC: no record at _dmarc.sub.example.co.uk; the organisational domain's at _dmarc.example.co.uk applies: "
          "\"v=DMARC1; p=reject; sp=quarantine\": policy quarantine."}},
        {"none at either",
         [](TableResolver&) {},
         "sub.example.co.uk",
         {"DMARC: none: no record at _dmarc.sub.example.co.uk, nor at _dmarc.example.co.uk for the organisational "
          "domain "
          "(a record published just now can take hours to show)."}},
        {"the organisational domain's set aside",
         [](TableResolver& t) {
             t.Txt("_dmarc.example.co.uk", "v=DMARC1; p=reject").Txt("_dmarc.example.co.uk", "v=DMARC1; p=none");
         },
         "sub.example.co.uk",
         {"DMARC: none: no record at _dmarc.sub.example.co.uk, and receivers ignore the organisational domain's at "
          "_dmarc.example.co.uk: \"v=DMARC1; p=reject\", \"v=DMARC1; p=none\"."}},
        {"no answer for the organisational domain",
         [](TableResolver& t) {
             t.Set("_dmarc.example.co.uk", RecordType::Txt, TableResolver::Failed(NoAnswerReason::Refused));
         },
         "sub.example.co.uk",
         {"DMARC: no record at _dmarc.sub.example.co.uk; no answer for _dmarc.example.co.uk, the organisational "
          "domain's (the server refused the query (REFUSED))."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table = TableResolver();
        c.zone(table);
        const DnsFindings findings = DnsCheck::Run(c.domain, MachineAt({"127.0.0.1", Public, "10.0.0.5"}), table,
                                                   DnsResolver::Clock::now() + std::chrono::seconds(5));
        const Lines lines = DnsSectionLines(texts, findings);
        for (const std::string& line : c.lines) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        }
    }
}

// A step at another domain's name is a request to whoever runs it; one at
// the end of the domain's own alias is an edit there.
TEST_F(DnsReportTest, AStepAtAnAliasOrByHandIsACommentNamingWhere)
{
    Complete();
    table.Set("_dmarc.example.com", RecordType::Txt, TableResolver::NoData());
    table.Alias("_dmarc.example.com", "example-com.dmarc.example.net");
    table.Txt("example-com.dmarc.example.net", "v=DMARC1; p=bad; rua=mailto:d@example.net");
    table.Set(Domain, RecordType::Txt, TableResolver::Texts({"v=spf1 include:gone.example.net mx -all"}));
    const DnsFindings findings = Check();
    EXPECT_EQ(
        PublishSectionLines(texts, findings),
        (Lines{"Records to publish for example.com:",
               "; no SPF record is suggested for example.com: at example.com, \"include:gone.example.net\" "
               "includes a domain that has no SPF record; every edit here would drop a sender, so put that right "
               "first",
               "; _dmarc.example.com. is an alias (CNAME) of example-com.dmarc.example.net., another domain's "
               "name, left as it is: ask whoever runs it to remove: example-com.dmarc.example.net. IN TXT "
               "\"v=DMARC1; p=bad; rua=mailto:d@example.net\"",
               "; _dmarc.example.com. is an alias (CNAME) of example-com.dmarc.example.net., another domain's "
               "name, left as it is: ask whoever runs it to add this, or replace the alias with records of your "
               "own: example-com.dmarc.example.net. IN TXT \"v=DMARC1; p=quarantine; rua=mailto:d@example.net\""}));
    const nlohmann::ordered_json json = DnsJson(findings);
    EXPECT_EQ(json["publish"][0], nlohmann::ordered_json::parse(R"({"action": "fix-by-hand", "name": "example.com.",
        "type": "TXT", "data": null, "alias": null, "problem": "include-without-record",
        "term": "include:gone.example.net", "at": "example.com"})"));
    EXPECT_EQ(json["publish"][2]["action"], "ask-owner-add");
    EXPECT_EQ(json["publish"][2]["alias"], "_dmarc.example.com.");
    EXPECT_EQ(json["publish"][2]["name"], "example-com.dmarc.example.net.");

    // Within the domain the alias's end is edited.
    table = TableResolver();
    Complete();
    table.Set("_dmarc.example.com", RecordType::Txt, TableResolver::NoData());
    table.Alias("_dmarc.example.com", "policy.example.com").Txt("policy.example.com", "v=DMARC1; p=bad");
    EXPECT_EQ(PublishSectionLines(texts, Check()),
              (Lines{"Records to publish for example.com:",
                     "; _dmarc.example.com. is an alias (CNAME): edit at policy.example.com., remove: "
                     "policy.example.com. IN TXT \"v=DMARC1; p=bad\"",
                     "; _dmarc.example.com. is an alias (CNAME): edit at policy.example.com., add: policy.example.com. "
                     "IN TXT \"v=DMARC1; p=quarantine\""}));
}

// Where every name the mail host could take is another's, no MX is
// suggested, and the line names them.
TEST_F(DnsReportTest, NoMailHostNamesTheNamesInTheWay)
{
    table.Txt(Domain, "v=spf1 ip4:192.0.2.2 -all").Txt("_dmarc.example.com", "v=DMARC1; p=none");
    table.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"srv1.example.net"}));
    table.Address("srv1.example.net", Public);
    for (const std::string_view name : {"mail.example.com", "mx.example.com", "smtp.example.com"}) {
        table.Address(name, "198.51.100.9");
    }
    const DnsFindings findings = Check(MachineAt({Public}));
    EXPECT_EQ(PublishSectionLines(texts, findings),
              (Lines{"Records to publish for example.com:",
                     "; no MX is suggested for example.com: mail.example.com., mx.example.com., smtp.example.com. each "
                     "hold another machine's address or an alias, or got no answer, and are not changed here; give "
                     "this machine a full host name, or an MX for a name of your choice and its address"}));
    EXPECT_EQ(DnsJson(findings)["publish"][0]["taken"],
              nlohmann::json::array({"mail.example.com.", "mx.example.com.", "smtp.example.com."}));
}

// What is worth saying but not wrong is an advice line of its own, in the
// section and the JSON, and no verdict changes for it.
TEST_F(DnsReportTest, AdviceIsALineOfItsOwnThatChangesNoVerdict)
{
    table.Mx(Domain, 10, Mail).Address(Mail, Public);
    table.Mx(Domain, 10, "mx.example.net").Address("mx.example.net", "198.51.100.1");
    std::string record = "v=spf1 mx";
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "i" + std::to_string(i) + ".example.net";
        record += " include:" + name;
        table.Txt(name, "v=spf1 ip4:203.0.113." + std::to_string(i));
    }
    table.Txt(Domain, record + " -all");
    table.Txt("_dmarc.example.com", "V=DMARC1; P=reject; rua=mailto:d@example.com");
    table.Set("2.2.0.192.in-addr.arpa", RecordType::Ptr, TableResolver::Texts({"mail.example.com", "www.example.com"}));
    const DnsFindings findings = Check(MachineAt({Public}));
    EXPECT_EQ(findings.Mx.Judged, Verdict::Ok);
    EXPECT_EQ(findings.Spf.Judged, Verdict::Ok);
    EXPECT_EQ(findings.Dmarc.Judged, Verdict::Ok);
    ASSERT_EQ(findings.Ptr.size(), 1U);
    EXPECT_EQ(findings.Ptr[0].Judged, Verdict::Ok);
    EXPECT_TRUE(findings.Publish.empty());
    const Lines advice{
        "Advice: MX: mail.example.com shares preference 10 with mx.example.net, another machine: senders pick "
        "either, so part of the mail goes there.",
        "Advice: SPF: this machine passes before the tenth look-up, but a sender no earlier term allows meets the "
        "eleventh (\"include:i10.example.net\" at example.com), a permanent error: flatten the record, or put that "
        "sender's term before the includes.",
        "Advice: DMARC: \"V=DMARC1; P=reject; rua=mailto:d@example.com\" writes V, P in capitals: RFC 7489 reads "
        "tags in any case, but some receivers take lower case only.",
        "Advice: PTR: 192.0.2.2 has more than one reverse name (mail.example.com, www.example.com): receivers may "
        "take any of them, so each should resolve back to it."};
    const Lines lines = DnsSectionLines(texts, findings);
    ASSERT_GE(lines.size(), advice.size());
    EXPECT_EQ(Lines(lines.end() - static_cast<std::ptrdiff_t>(advice.size()), lines.end()), advice);
    // The lines the check judges hold no advice.
    for (const DnsVerdictLines& group : DnsFindingLines(texts, findings)) {
        for (const std::string& line : group.Lines) {
            EXPECT_FALSE(line.starts_with("Advice:")) << line;
        }
    }
    const nlohmann::ordered_json json = DnsJson(findings)["advice"];
    ASSERT_EQ(json.size(), 4U);
    EXPECT_EQ(json[0], nlohmann::ordered_json::parse(R"({"kind": "shared-preference", "about": "mail.example.com",
        "value": "10", "names": ["mx.example.net"]})"));
    EXPECT_EQ(json[1]["kind"], "past-tenth-lookup");
    EXPECT_EQ(json[2]["kind"], "tag-case");
    EXPECT_EQ(json[3]["names"], nlohmann::json::array({"mail.example.com", "www.example.com"}));
}

// A sender a step would fail, for want of a look-up to spare, is named
// with the term it needs and why that term is not added.
TEST_F(DnsReportTest, ASenderTheStepsWouldFailIsACommentNamingIt)
{
    Complete();
    table.Set(Domain, RecordType::Mx, TableResolver::Exchanges({{10, "mx.example.net"}}));
    table.Address("mx.example.net", "198.51.100.1");
    std::string record = "v=spf1 mx";
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "i" + std::to_string(i) + ".example.net";
        record += " include:" + name;
        table.Txt(name, "v=spf1 ip4:203.0.113." + std::to_string(i));
    }
    table.Set(Domain, RecordType::Txt, TableResolver::Texts({record + " -all"}));
    const DnsFindings findings = Check();
    const Lines lines = PublishSectionLines(texts, findings);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[3],
              "; 198.51.100.1 (mx.example.net.) passed SPF before and fails once these steps are taken: "
              "\"a:mx.example.net\" would let it pass, but the record at example.com needs more than 10 DNS "
              "look-ups (the 11th: \"a:mx.example.net\"); flatten the record, or put that term before the "
              "includes");
    EXPECT_EQ(DnsJson(findings)["publish"][2], nlohmann::ordered_json::parse(R"({"action": "sender-would-fail",
        "name": "mx.example.net.", "type": "A", "data": null, "alias": null, "sender": "198.51.100.1",
        "senderTerm": "a:mx.example.net", "problem": "too-many-lookups", "term": "a:mx.example.net",
        "at": "example.com"})"));
}

// Behind a router, "+all" may be all that lets this machine send: no
// record is suggested that would turn it away.
TEST_F(DnsReportTest, AnSpfRecordThatAllowsEveryServerIsLeftToAHandBehindARouter)
{
    table.Txt(Domain, "v=spf1 +all");
    table.Txt("_dmarc.example.com", "v=DMARC1; p=none");
    const Lines lines = PublishSectionLines(texts, Check(MachineAt({"127.0.0.1", "10.0.0.5"})));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "; no SPF record is suggested for example.com: at example.com, \"+all\" lets every server "
                        "send, this machine among it, whose public address cannot be known from here to put in its "
                        "place; every edit here would drop a sender, so put that right first"),
              lines.end());
}

TEST_F(DnsReportTest, AResolverThatDoesNotAnswerGetsOneLineAndNoVerdict)
{
    for (const RecordType type : {RecordType::Mx, RecordType::Txt, RecordType::A, RecordType::Aaaa}) {
        table.Set(Domain, type, TableResolver::Failed(NoAnswerReason::ServerFailure));
    }
    table.Set("_dmarc.example.com", RecordType::Txt, TableResolver::Failed(NoAnswerReason::ServerFailure));
    DnsFindings findings = Check();
    EXPECT_EQ(DnsSectionLines(texts, findings),
              (Lines{"DNS for example.com:",
                     "No answer from 192.0.2.53: the server failed (SERVFAIL); no record is judged."}));
    EXPECT_EQ(PublishSectionLines(texts, findings), Lines{});

    findings.Server.clear();
    findings.Failure = {NoAnswerReason::TimedOut, {}};
    EXPECT_EQ(DnsSectionLines(texts, findings)[1],
              "No answer from the system's DNS servers: no answer within the time-out; no record is judged.");
}

TEST_F(DnsReportTest, RecordsFromTheNetworkCannotBreakALine)
{
    const std::string hostile = "v=spf1 \"quoted\"\r\nSPF: forged line\x01\xff" + std::string(600, 'x') + " -all";
    table.Txt(Domain, hostile);
    table.Txt("_dmarc.example.com", "v=DMARC1; p=none\nDMARC: forged");
    const DnsFindings findings = Check();
    for (const Lines& lines : {DnsSectionLines(texts, findings), PublishSectionLines(texts, findings)}) {
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find_first_of("\r\n\x01\xff"), std::string::npos) << line;
        }
    }
    const Lines lines = DnsSectionLines(texts, findings);
    EXPECT_NE(lines[2].find("\\\"quoted\\\"\\013\\010SPF: forged line\\001\\255xxx"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("x..."), std::string::npos) << lines[2];
    // The line to remove names the record whole, as a zone file writes it.
    const Lines publish = PublishSectionLines(texts, findings);
    const auto remove = std::find_if(publish.begin(), publish.end(), [](const std::string& line) {
        return line.starts_with("; remove: example.com.");
    });
    ASSERT_NE(remove, publish.end());
    EXPECT_NE(remove->find(std::string(255 - 40, 'x') + "\" \"xxx"), std::string::npos) << *remove;
}

TEST_F(DnsReportTest, TheLanguageFileGivesTheProseButNotTheHeadingsOrZoneLines)
{
    install.WriteFile("language/english.ini",
                      "[InitResult]\n"
                      "286=SPF: keiner.\n"
                      "303=; entfernen: %s\n"
                      "272=SPF: \"%s\" erlaubt %s und %s.\n");
    Complete();
    table.Set("_dmarc.example.com", RecordType::Txt, TableResolver::Texts({"v=DMARC1"}));
    const DnsFindings findings = Check();
    const Lines lines = DnsSectionLines(texts, findings);
    EXPECT_EQ(lines[0], "DNS for example.com:");
    // An override with other placeholders than the built-in text is not used.
    EXPECT_EQ(lines[2], "SPF: \"v=spf1 mx -all\" allows 192.0.2.2.");
    EXPECT_EQ(PublishSectionLines(texts, findings),
              (Lines{"Records to publish for example.com:", "; entfernen: _dmarc.example.com. IN TXT \"v=DMARC1\"",
                     "_dmarc.example.com. IN TXT \"v=DMARC1; p=quarantine\""}));
    table = TableResolver();
    EXPECT_EQ(DnsSectionLines(texts, Check())[2], "SPF: keiner.");
}

TEST_F(DnsReportTest, TheJsonValueHoldsEachFindingWithItsVerdictAndTheRecordsToPublish)
{
    Complete();
    table.Set("_dmarc.example.com", RecordType::Txt, TableResolver::NoSuchName());
    const nlohmann::ordered_json json = DnsJson(Check(MachineAt({Public, "10.0.0.5"})));
    EXPECT_EQ(json["domain"], "example.com");
    EXPECT_EQ(json["server"], "192.0.2.53");
    EXPECT_EQ(json["answered"], true);
    EXPECT_FALSE(json.contains("reason"));
    const auto& findings = json["findings"];
    ASSERT_EQ(findings.size(), 5U);
    EXPECT_EQ(findings[0]["type"], "MX");
    EXPECT_EQ(findings[0]["found"], nlohmann::json::array({"10 mail.example.com."}));
    EXPECT_EQ(findings[0]["verdict"], "ok");
    EXPECT_EQ(findings[0]["exchanges"][0]["leadsTo"], "this-machine");
    EXPECT_EQ(findings[0]["exchanges"][0]["addresses"], nlohmann::json::array({"192.0.2.2"}));
    EXPECT_EQ(findings[1]["type"], "SPF");
    EXPECT_EQ(findings[1]["found"], nlohmann::json::array({"v=spf1 mx -all"}));
    EXPECT_EQ(findings[1]["addresses"][0]["result"], "pass");
    EXPECT_EQ(findings[2]["type"], "DMARC");
    EXPECT_EQ(findings[2]["name"], "_dmarc.example.com");
    // No record: an empty list and no policy, never the policy "none".
    EXPECT_EQ(findings[2]["found"], nlohmann::json::array());
    EXPECT_EQ(findings[2]["policy"], nullptr);
    EXPECT_EQ(findings[2]["verdict"], "missing");
    // This machine's addresses in one order on every platform.
    EXPECT_EQ(findings[3]["type"], "PTR");
    EXPECT_EQ(findings[3]["address"], "10.0.0.5");
    EXPECT_EQ(findings[3]["verdict"], "cannot-tell");
    EXPECT_EQ(findings[4]["address"], "192.0.2.2");
    EXPECT_EQ(findings[4]["resolvesBack"], "mail.example.com");
    EXPECT_EQ(json["publish"], nlohmann::ordered_json::parse(R"([{"action": "add", "name": "_dmarc.example.com.",
                                "type": "TXT", "data": "\"v=DMARC1; p=quarantine\"", "alias": null}])"));
}

TEST_F(DnsReportTest, TheJsonValueOfNoAnswerHasTheReasonAndNoFindings)
{
    for (const std::string_view name : {Domain, std::string_view("_dmarc.example.com")}) {
        for (const RecordType type : {RecordType::Mx, RecordType::Txt}) {
            table.Set(name, type, TableResolver::Failed(NoAnswerReason::Refused));
        }
    }
    const nlohmann::ordered_json json = DnsJson(Check());
    EXPECT_EQ(json["answered"], false);
    EXPECT_EQ(json["reason"], "refused");
    EXPECT_EQ(json["findings"], nlohmann::json::array());
    EXPECT_EQ(json["publish"], nlohmann::json::array());
}

}  // namespace
}  // namespace bootwell
