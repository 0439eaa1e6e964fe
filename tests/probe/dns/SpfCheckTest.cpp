// RFC 7208's check_host() over answers from a table: each mechanism,
// include and redirect, the qualifiers, the limits on look-ups, and
// "cannot tell" wherever the answer cannot be known from here.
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
using Result = SpfOutcome::Result;
using Problem = SpfOutcome::Problem;

constexpr std::string_view Domain = "example.com";
constexpr std::string_view Public = "192.0.2.2";

// Each check is given a deadline five seconds from now, and only the SPF part of the DNS check's
// result is kept for these tests.
SpfFinding CheckSpfOf(TableResolver& table, const ThisMachine& machine)
{
    return DnsCheck::Run(Domain, machine, table, DnsResolver::Clock::now() + std::chrono::seconds(5)).Spf;
}

// detail: the term that went wrong; at: the domain whose record holds it.
struct Case {
    std::string what;
    std::function<void(TableResolver&)> zone;
    Result result;
    Problem problem = Problem::None;
    std::string detail = {};
    std::string at = {};
};

void ExpectOutcomes(const std::vector<Case>& cases, const ThisMachine& machine)
{
    // Each case gets its own resolver table, so records set by one case never reach the next.
    // SCOPED_TRACE puts the case's name on any failure reported inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableResolver table;
        c.zone(table);
        const SpfFinding spf = CheckSpfOf(table, machine);
        // The machines these tables run against yield exactly one judged address: loopback and
        // link-local ones are not counted. With only private addresses, that one entry stands for
        // the unknown public address.
        ASSERT_EQ(spf.Found, SpfFinding::Kind::Evaluated);
        ASSERT_EQ(spf.Addresses.size(), 1U);
        const SpfOutcome& outcome = spf.Addresses.front().Outcome;
        EXPECT_EQ(outcome.Is, c.result);
        EXPECT_EQ(outcome.Why, c.problem);
        EXPECT_EQ(outcome.Detail, c.detail);
        if (!c.at.empty()) {
            EXPECT_EQ(outcome.Domain, c.at);
        }
        // The verdict is Ok only for a pass by a record that names no catch-all term, and
        // CannotTell for TempError or CannotTell. Everything else is Wrong, so "?all" giving
        // Neutral and "+all" giving Pass are both expected Wrong.
        const bool allowed = c.result == Result::Pass && spf.AllowsEveryServer.empty();
        const bool unknown = c.result == Result::TempError || c.result == Result::CannotTell;
        EXPECT_EQ(spf.Judged, allowed ? Verdict::Ok : unknown ? Verdict::CannotTell : Verdict::Wrong);
    }
}

std::function<void(TableResolver&)> Spf(std::string record)
{
    // The record is captured by value, so the lambda still holds it after Spf returns and the case
    // list is built.
    return [record](TableResolver& table) { table.Txt(Domain, record); };
}

// Eleven names that each look up: one more than RFC 7208 allows.
std::string Includes(int count)
{
    std::string terms;
    for (int i = 0; i < count; ++i) {
        // Each term starts with a space, so the result can be appended straight after "v=spf1".
        terms += " include:i" + std::to_string(i) + ".example.net";
    }
    return terms;
}

void NeutralIncludes(TableResolver& table, int count, int first = 0)
{
    for (int i = first; i < count; ++i) {
        // "?all" gives Neutral, which is no match for an include, so evaluation goes on to the
        // terms after each include.
        table.Txt("i" + std::to_string(i) + ".example.net", "v=spf1 ?all");
    }
}

TEST(SpfCheck, EvaluatesEachMechanismAndQualifierForAPublicAddress)
{
    // The first match ends evaluation. That is why the last case passes on its ip4 before the
    // exists term with a macro is reached, and why "-ip4" before "+all" fails.
    ExpectOutcomes(
        {
            {"ip4 network", Spf("v=spf1 ip4:192.0.2.0/24 -all"), Result::Pass},
            {"ip4 elsewhere, then -all", Spf("v=spf1 ip4:192.0.2.3 -all"), Result::Fail},
            {"~all", Spf("v=spf1 ip4:198.51.100.0/24 ~all"), Result::SoftFail},
            {"?all", Spf("v=spf1 ?all"), Result::Neutral},
            {"nothing matches, no all", Spf("v=spf1 ip4:198.51.100.1"), Result::Neutral},
            {"-ip4 before +all", Spf("v=spf1 -ip4:192.0.2.2 +all"), Result::Fail},
            {"ip6 never matches an IPv4 address", Spf("v=spf1 ip6:::/0 -all"), Result::Fail},
            {"a of the domain",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 a -all");
                 t.Address(Domain, Public);
             },
             Result::Pass},
            {"a with a prefix",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 a:web.example.com/24 -all");
                 t.Address("web.example.com", "192.0.2.77");
             },
             Result::Pass},
            {"mx",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 mx -all");
                 t.Mx(Domain, 10, "mail.example.com");
                 t.Address("mail.example.com", Public);
             },
             Result::Pass},
            {"mx of another domain, elsewhere",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 mx:example.net -all");
                 t.Mx("example.net", 10, "mx1.example.net").Mx("example.net", 20, "mx2.example.net");
                 t.Address("mx1.example.net", "198.51.100.1").Address("mx2.example.net", "198.51.100.2");
             },
             Result::Fail},
            {"other TXT records beside it are not SPF",
             [](TableResolver& t) {
                 // Only a TXT record whose version is exactly "v=spf1" counts. "v=spf10" and the
                 // verification string are ignored, so this is not two records.
                 t.Txt(Domain, "google-site-verification=abc");
                 t.Txt(Domain, "v=spf1 ip4:192.0.2.2 -all");
                 t.Txt(Domain, "v=spf10 -all");
             },
             Result::Pass},
            {"a match before what cannot be evaluated", Spf("v=spf1 ip4:192.0.2.2 exists:%{i}.spf.example.com -all"),
             Result::Pass},
        },
        MachineAt({"127.0.0.1", Public, "fe80::1"}));
}

TEST(SpfCheck, FollowsIncludeAndRedirectAsRfc7208Does)
{
    ExpectOutcomes(
        {
            {"include that passes",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 include:_spf.example.net -all");
                 t.Txt("_spf.example.net", "v=spf1 ip4:192.0.2.0/28 -all");
             },
             Result::Pass},
            {"include that fails goes on to the next term",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 include:_spf.example.net ip4:192.0.2.2 -all");
                 // An include whose record fails does not match. Evaluation moves on to the ip4
                 // term, which passes.
                 t.Txt("_spf.example.net", "v=spf1 -all");
             },
             Result::Pass},
            {"include without a record",
             [](TableResolver& t) { t.Txt(Domain, "v=spf1 include:_spf.example.net -all"); }, Result::PermError,
             Problem::IncludeWithoutRecord, "include:_spf.example.net", "example.com"},
            {"include of a broken record",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 include:_spf.example.net -all");
                 // 300 is no valid octet. The detail names the broken term and the domain is the
                 // included one, not example.com.
                 t.Txt("_spf.example.net", "v=spf1 ip4:300.0.0.1 -all");
             },
             Result::PermError, Problem::BadRecord, "ip4:300.0.0.1", "_spf.example.net"},
            {"redirect",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 redirect=_spf.example.net");
                 t.Txt("_spf.example.net", "v=spf1 ip4:192.0.2.2 -all");
             },
             Result::Pass},
            {"redirect only when nothing matched",
             [](TableResolver& t) {
                 // The -ip4 matches first, so the redirect is never followed even though its
                 // record is +all.
                 t.Txt(Domain, "v=spf1 -ip4:192.0.2.2 redirect=_spf.example.net");
                 t.Txt("_spf.example.net", "v=spf1 +all");
             },
             Result::Fail},
            {"redirect's result is the result",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 ip4:198.51.100.1 redirect=_spf.example.net");
                 t.Txt("_spf.example.net", "v=spf1 ~all");
             },
             Result::SoftFail},
            {"redirect without a record", Spf("v=spf1 redirect=_spf.example.net"), Result::PermError,
             Problem::RedirectWithoutRecord, "redirect=_spf.example.net", "example.com"},
            {"include and redirect, nested",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 include:a.example.net redirect=b.example.net");
                 t.Txt("a.example.net", "v=spf1 ip4:198.51.100.1 -all");
                 t.Txt("b.example.net", "v=spf1 include:c.example.net -all");
                 t.Txt("c.example.net", "v=spf1 ip4:192.0.2.0/28 ~all");
             },
             Result::Pass},
        },
        MachineAt({Public}));
}

TEST(SpfCheck, KeepsRfc7208sLimitsOnLookUps)
{
    ExpectOutcomes(
        {
            {"ten look-ups are allowed",
             [](TableResolver& t) {
                 // Ten includes are ten look-ups, exactly the limit, so the ip4 after them is
                 // still reached.
                 t.Txt(Domain, "v=spf1" + Includes(10) + " ip4:192.0.2.2 -all");
                 NeutralIncludes(t, 10);
             },
             Result::Pass},
            {"the eleventh is a permanent error",
             [](TableResolver& t) {
                 // The eleventh include, i10, is the look-up over the limit and is the term
                 // reported.
                 t.Txt(Domain, "v=spf1" + Includes(11) + " ip4:192.0.2.2 -all");
                 NeutralIncludes(t, 11);
             },
             Result::PermError, Problem::TooManyLookups, "include:i10.example.net", "example.com"},
            {"look-ups inside includes count too",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 include:i0.example.net a mx ip4:192.0.2.2 -all");
                 // i0 includes i1 to i9: ten look-ups, before a and mx.
                 t.Txt("i0.example.net", "v=spf1" + Includes(10).substr(23) + " ?all");
                 // substr(23) drops " include:i0.example.net", which is 23 characters, leaving i1
                 // to i9. Counting include:i0 as 1 plus those 9 gives 10 look-ups, so `a` is the
                 // 11th.
                 NeutralIncludes(t, 10, 1);
                 t.Address(Domain, "198.51.100.7").Mx(Domain, 10, "mail.example.com");
                 t.Address("mail.example.com", "198.51.100.8");
             },
             Result::PermError, Problem::TooManyLookups, "a", "example.com"},
            {"two look-ups that find nothing are allowed",
             Spf("v=spf1 a:n1.example.com mx:n2.example.com ip4:192.0.2.2 -all"), Result::Pass},
            {"the third is a permanent error",
             Spf("v=spf1 a:n1.example.com mx:n2.example.com a:n3.example.com ip4:192.0.2.2 -all"), Result::PermError,
             Problem::TooManyVoidLookups, "a:n3.example.com", "example.com"},
            {"an mx with more than ten names",
             [](TableResolver& t) {
                 // Eleven MX names for one mx term is more than ten, so the term is a permanent
                 // error before any address is compared.
                 t.Txt(Domain, "v=spf1 mx -all");
                 for (int i = 0; i < 11; ++i) {
                     t.Mx(Domain, static_cast<uint16_t>(i), "mx" + std::to_string(i) + ".example.com");
                 }
             },
             Result::PermError, Problem::TooManyMxNames, "mx", "example.com"},
        },
        MachineAt({Public}));
}

// A loop is a permanent error (RFC 7208 section 5.2), named by the term
// that closes it; the same record reached twice by other ways is none.
TEST(SpfCheck, NamesTheTermThatClosesALoop)
{
    // The second case expects names to compare without regard to case or a trailing dot, while the
    // detail keeps the term as written.
    ExpectOutcomes(
        {
            {"including itself", Spf("v=spf1 include:example.com -all"), Result::PermError, Problem::Loop,
             "include:example.com", "example.com"},
            {"a redirect to itself", Spf("v=spf1 redirect=Example.COM."), Result::PermError, Problem::Loop,
             "redirect=Example.COM.", "example.com"},
            {"back through another",
             [](TableResolver& t) {
                 // The chain runs example.com to a to b and back to a. b's redirect closes the
                 // loop, so the reported domain is b.example.net.
                 t.Txt(Domain, "v=spf1 include:a.example.net -all");
                 t.Txt("a.example.net", "v=spf1 include:b.example.net ?all");
                 t.Txt("b.example.net", "v=spf1 redirect=a.example.net");
             },
             Result::PermError, Problem::Loop, "redirect=a.example.net", "b.example.net"},
            {"one record by two ways is no loop",
             [](TableResolver& t) {
                 // c is reached through a and through b without a loop. Its ip4 misses and ?all is
                 // neutral, so neither include matches and -all gives Fail.
                 t.Txt(Domain, "v=spf1 include:a.example.net include:b.example.net -all");
                 t.Txt("a.example.net", "v=spf1 include:c.example.net ?all");
                 t.Txt("b.example.net", "v=spf1 include:c.example.net ?all");
                 t.Txt("c.example.net", "v=spf1 ip4:198.51.100.0/24 ?all");
             },
             Result::Fail},
        },
        MachineAt({Public}));
}

// "+all" lets every server pass, and "?all" every server be neutral: the
// record is wrong whatever else it allows.
TEST(SpfCheck, ARecordThatAllowsEveryServerIsWrong)
{
    // An empty term means no catch-all is expected. A bare "all" is reported as written, and ?all
    // is reported even though -ip4 already refuses 192.0.2.2. An all following -all is not
    // reported.
    const struct {
        std::string record;
        std::string term;
    } cases[] = {
        {"v=spf1 +all", "+all"},
        {"v=spf1 mx all", "all"},
        {"v=spf1 -ip4:192.0.2.0/24 ?all", "?all"},
        {"v=spf1 ip4:192.0.2.2 ~all", ""},
        {"v=spf1 ip4:192.0.2.2 -all +all", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        TableResolver table;
        table.Txt(Domain, c.record);
        // The MX record points at the machine's address, so "mx" in the second case matches as
        // well.
        table.Mx(Domain, 10, "mail.example.com").Address("mail.example.com", Public);
        const SpfFinding spf = CheckSpfOf(table, MachineAt({Public}));
        EXPECT_EQ(spf.AllowsEveryServer, c.term);
        // A named catch-all makes the verdict Wrong even where the machine itself passes.
        EXPECT_EQ(spf.Judged, c.term.empty() ? Verdict::Ok : Verdict::Wrong);
    }
}

TEST(SpfCheck, SaysCannotTellWhereItCannotEvaluate)
{
    // Macros, exists and ptr are not evaluated, so each gives CannotTell naming its term, and the
    // last case leaves `at` unchecked.
    ExpectOutcomes(
        {
            {"a macro", Spf("v=spf1 include:%{ir}._spf.example.com -all"), Result::CannotTell, Problem::NotEvaluated,
             "include:%{ir}._spf.example.com"},
            {"exists", Spf("v=spf1 exists:relay.example.com -all"), Result::CannotTell, Problem::NotEvaluated,
             "exists:relay.example.com"},
            {"ptr", Spf("v=spf1 ?ptr -all"), Result::CannotTell, Problem::NotEvaluated, "?ptr"},
            {"a redirect with a macro", Spf("v=spf1 redirect=%{d}.spf.example.net"), Result::CannotTell,
             Problem::NotEvaluated, "redirect=%{d}.spf.example.net"},
            {"an include without an answer",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 include:_spf.example.net -all");
                 t.Set("_spf.example.net", RecordType::Txt, TableResolver::Failed(NoAnswerReason::ServerFailure));
             },
             Result::TempError, Problem::NoAnswer, "_spf.example.net"},
        },
        MachineAt({Public}));
}

TEST(SpfCheck, WithOnlyPrivateAddressesJudgesTheUnknownPublicAddressOnlyWhereItCan)
{
    // With no public address known, a record can be judged only where no public address could
    // match (Fail) or every address would (Pass). Any public network or public MX host leaves it
    // CannotTell.
    ExpectOutcomes(
        {
            {"-all refuses every address", Spf("v=spf1 -all"), Result::Fail},
            {"a private network cannot hold it", Spf("v=spf1 ip4:10.0.0.0/8 ip6:fd00::/8 -all"), Result::Fail},
            {"a public network may", Spf("v=spf1 ip4:198.51.100.0/24 -all"), Result::CannotTell,
             Problem::PublicAddressUnknown, "ip4:198.51.100.0/24"},
            {"an mx with a public address may",
             [](TableResolver& t) {
                 t.Txt(Domain, "v=spf1 mx -all");
                 t.Mx(Domain, 10, "mail.example.com").Address("mail.example.com", "203.0.113.5");
             },
             Result::CannotTell, Problem::PublicAddressUnknown, "mx"},
            {"all does", Spf("v=spf1 +all"), Result::Pass},
        },
        MachineAt({"127.0.0.1", "10.0.0.5", "fd00::5"}));
}

TEST(SpfCheck, JudgesEachPublicAddressOfTheMachine)
{
    TableResolver table;
    table.Txt(Domain, "v=spf1 ip4:192.0.2.0/24 -all");
    const SpfFinding spf = CheckSpfOf(table, MachineAt({Public, "10.0.0.5", "2001:db8::2"}));
    ASSERT_EQ(spf.Addresses.size(), 2U);
    EXPECT_EQ(spf.Addresses[0].Address, IpAddress::Parse(Public));
    EXPECT_EQ(spf.Addresses[0].Outcome.Is, Result::Pass);
    EXPECT_EQ(spf.Addresses[1].Address, IpAddress::Parse("2001:db8::2"));
    EXPECT_EQ(spf.Addresses[1].Outcome.Is, Result::Fail);
    // One failing address is enough to make the whole finding Wrong.
    EXPECT_EQ(spf.Judged, Verdict::Wrong);
}

TEST(SpfCheck, NoRecordTwoRecordsAndABrokenRecordAreJudgedBeforeAnyAddress)
{
    const ThisMachine machine = MachineAt({Public});
    {
        TableResolver table;
        // A TXT record without the SPF version is no record, which is judged Missing rather than
        // Wrong.
        table.Txt(Domain, "some other text");
        const SpfFinding spf = CheckSpfOf(table, machine);
        EXPECT_EQ(spf.Found, SpfFinding::Kind::NoRecord);
        EXPECT_EQ(spf.Judged, Verdict::Missing);
    }
    {
        TableResolver table;
        // Two SPF records are both kept in Records, and no address is judged against either.
        table.Txt(Domain, "v=spf1 mx -all").Txt(Domain, "v=spf1 include:_spf.example.net ~all");
        const SpfFinding spf = CheckSpfOf(table, machine);
        EXPECT_EQ(spf.Found, SpfFinding::Kind::TwoRecords);
        EXPECT_EQ(spf.Judged, Verdict::Wrong);
        EXPECT_EQ(spf.Records.size(), 2U);
    }
    {
        TableResolver table;
        // "include" with no domain is a bad record, and the detail is the bare term.
        table.Txt(Domain, "v=spf1 mx include -all");
        const SpfFinding spf = CheckSpfOf(table, machine);
        EXPECT_EQ(spf.Found, SpfFinding::Kind::BadRecord);
        EXPECT_EQ(spf.Problem.Detail, "include");
        EXPECT_EQ(spf.Judged, Verdict::Wrong);
    }
}

TEST(SpfCheck, AsksForEveryIncludeOfARecordAtOnce)
{
    TableResolver table;
    table.Txt(Domain, "v=spf1 include:a.example.net include:b.example.net mx -all");
    table.Txt("a.example.net", "v=spf1 ?all").Txt("b.example.net", "v=spf1 ?all");
    // The MX record points at the machine, so mx passes and the verdict is Ok.
    table.Mx(Domain, 10, "mail.example.com").Address("mail.example.com", Public);
    EXPECT_EQ(CheckSpfOf(table, MachineAt({Public})).Judged, Verdict::Ok);
    // The includes went out together, one round after the domain's record,
    // not each after the answer to the one before it.
    const int round = table.RoundOf(Domain, RecordType::Txt) + 1;
    // RoundOf gives the round in which the table was asked for a name. Both includes are expected
    // in the round right after the domain's own TXT record.
    EXPECT_EQ(table.RoundOf("a.example.net", RecordType::Txt), round);
    EXPECT_EQ(table.RoundOf("b.example.net", RecordType::Txt), round);
}

}  // namespace
}  // namespace bootwell
