// Reading SPF records as RFC 7208 writes them: which TXT records are SPF at
// all, each mechanism with its qualifier, domain and prefix lengths, and
// every term that makes the record a permanent error.
#include "probe/dns/SpfRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

using Mechanism = SpfRecord::Mechanism;
using Qualifier = SpfRecord::Qualifier;

// IsSpf matches the version tag case-insensitively ("V=SPF1" passes) but only when the tag is
// followed by the end of the text or a space. So "v=spf10", "v=spf1-all", a leading space and a
// tab after the tag are all refused.
TEST(SpfRecord, OnlyAVersionOfExactlyVSpf1BeforeABlankIsSpf)
{
    // A bare "v=spf1" and one with trailing spaces both count, so the record needs no term after
    // the version.
    for (const char* text : {"v=spf1", "v=spf1 -all", "V=SPF1 mx", "v=spf1  "}) {
        EXPECT_TRUE(SpfRecord::IsSpf(text)) << text;
    }
    for (const char* text : {"", "v=spf10 -all", "v=spf1-all", " v=spf1 -all", "spf1 -all", "v=DMARC1; p=none",
                             "google-site-verification=abc", "v=spf1\t-all"}) {
        EXPECT_FALSE(SpfRecord::IsSpf(text)) << text;
    }
}

TEST(SpfRecord, ReadsEachMechanismWithItsQualifierDomainAndPrefixes)
{
    // The text holds twelve mechanisms and three modifiers. The modifiers sit before "-all" and
    // "unknown-mod=x" is unknown, yet neither ends the list nor fails the parse.
    const auto parsed = SpfRecord::Parse(
        "v=spf1 ip4:192.0.2.0/24 -ip6:2001:db8::/32 ~a ?a:mail.example.com/28//64 mx//48 +mx:example.net "
        "include:_spf.example.org ptr exists:%{i}._spf.example.com INCLUDE:Upper.Example.COM ip4:192.0.2.9 "
        "redirect=_spf.example.net exp=explain.example.com unknown-mod=x -all");
    ASSERT_TRUE(parsed.Record) << parsed.BadTerm;
    const auto& d = parsed.Record->Directives;
    // Only mechanisms enter Directives. redirect, exp and the unknown modifier are left out, which
    // is why twelve terms are counted here and not fifteen.
    ASSERT_EQ(d.size(), 12U);

    EXPECT_EQ(d[0].Kind, Mechanism::Ip4);
    EXPECT_EQ(d[0].Network, *IpAddress::Parse("192.0.2.0"));
    EXPECT_EQ(d[0].V4Prefix, 24);
    EXPECT_EQ(d[1].Kind, Mechanism::Ip6);
    EXPECT_EQ(d[1].Result, Qualifier::Fail);
    EXPECT_EQ(d[1].V6Prefix, 32);
    EXPECT_EQ(d[2].Kind, Mechanism::A);
    EXPECT_EQ(d[2].Result, Qualifier::SoftFail);
    // "~a" names no domain, so Domain stays empty rather than being filled with the checked
    // domain.
    EXPECT_EQ(d[2].Domain, "");
    EXPECT_EQ(d[3].Result, Qualifier::Neutral);
    EXPECT_EQ(d[3].Domain, "mail.example.com");
    // "/28//64" sets both lengths at once: the single slash gives the IPv4 prefix and the double
    // slash gives the IPv6 prefix.
    EXPECT_EQ(d[3].V4Prefix, 28);
    EXPECT_EQ(d[3].V6Prefix, 64);
    EXPECT_EQ(d[4].Kind, Mechanism::Mx);
    // "mx//48" gives only an IPv6 length, so the IPv4 length falls back to a full 32.
    EXPECT_EQ(d[4].V4Prefix, 32);
    EXPECT_EQ(d[4].V6Prefix, 48);
    EXPECT_EQ(d[5].Result, Qualifier::Pass);
    EXPECT_EQ(d[5].Domain, "example.net");
    EXPECT_EQ(d[6].Kind, Mechanism::Include);
    EXPECT_EQ(d[7].Kind, Mechanism::Ptr);
    EXPECT_EQ(d[8].Kind, Mechanism::Exists);
    EXPECT_TRUE(d[8].DomainHasMacro);
    EXPECT_EQ(d[9].Kind, Mechanism::Include);
    // The kind is recognised case-insensitively, while Text keeps the term exactly as written,
    // upper case included.
    EXPECT_EQ(d[9].Text, "INCLUDE:Upper.Example.COM");
    // An ip4 term with no "/" covers the single address, so its prefix is 32.
    EXPECT_EQ(d[10].V4Prefix, 32);
    EXPECT_EQ(d[11].Kind, Mechanism::All);
    EXPECT_EQ(d[11].Result, Qualifier::Fail);
    EXPECT_EQ(parsed.Record->Redirect, "_spf.example.net");
    EXPECT_FALSE(parsed.Record->RedirectHasMacro);
}

TEST(SpfRecord, NamesTheTermThatMakesARecordAPermanentError)
{
    // Each case gives a record, the term expected in BadTerm and whether the fault is a repeated
    // modifier. The faults are: prefixes over 32 or 128, a leading zero, an address of the wrong
    // family, a missing or unacceptable domain, an argument on "all" or "ptr", an unknown name or
    // qualifier, a bad macro, an empty redirect and a tab. An empty badTerm skips the BadTerm
    // comparison.
    const struct {
        std::string record;
        std::string badTerm;
        bool duplicate;
    } cases[] = {
        {"v=spf1 ip4:192.0.2.0/33 -all", "ip4:192.0.2.0/33", false},
        {"v=spf1 ip4:192.0.2.0/024 -all", "ip4:192.0.2.0/024", false},
        {"v=spf1 ip4:2001:db8::1 -all", "ip4:2001:db8::1", false},
        {"v=spf1 ip6:192.0.2.1 -all", "ip6:192.0.2.1", false},
        {"v=spf1 ip6:2001:db8::/129", "ip6:2001:db8::/129", false},
        {"v=spf1 ip4 -all", "ip4", false},
        {"v=spf1 include -all", "include", false},
        {"v=spf1 include:localhost -all", "include:localhost", false},
        {"v=spf1 include:example.123 -all", "include:example.123", false},
        {"v=spf1 a:example.com/33", "a:example.com/33", false},
        {"v=spf1 mx//129", "mx//129", false},
        {"v=spf1 all:example.com", "all:example.com", false},
        {"v=spf1 allow", "allow", false},
        {"v=spf1 *all", "*all", false},
        {"v=spf1 exists:%{z}.example.com", "exists:%{z}.example.com", false},
        {"v=spf1 include:%{i.example.com", "include:%{i.example.com", false},
        {"v=spf1 include:bad%.example.com", "include:bad%.example.com", false},
        {"v=spf1 ptr/24", "ptr/24", false},
        {"v=spf1 redirect=a.example.com redirect=b.example.com", "redirect=b.example.com", true},
        {"v=spf1 exp=a.example.com exp=b.example.com", "exp=b.example.com", true},
        {"v=spf1 redirect=", "redirect=", false},
        {"v=spf1 mx\t-all", "mx\t-all", false},
        {"v=spf1 include:" + std::string(64, 'a') + ".example.com", "", false},
    };
    for (const auto& c : cases) {
        const auto parsed = SpfRecord::Parse(c.record);
        EXPECT_FALSE(parsed.Record) << c.record;
        // Only the case with a 64-character label leaves badTerm empty, so for it the test checks
        // just the failure and the Duplicate flag.
        if (!c.badTerm.empty()) {
            EXPECT_EQ(parsed.BadTerm, c.badTerm) << c.record;
        }
        // Duplicate is expected to be true only for a second redirect or exp, and BadTerm then
        // names the second occurrence.
        EXPECT_EQ(parsed.Duplicate, c.duplicate) << c.record;
    }
}

// Each of the four directives uses a macro form: letter macros with digits, "r" and "-"
// transformers, and the "%%" escape. Every one must set DomainHasMacro, "%%" included, and the
// parse must still succeed because the macros are only recognised, not expanded.
TEST(SpfRecord, MacrosAreRecognisedNotExpanded)
{
    const auto parsed = SpfRecord::Parse(
        "v=spf1 include:%{ir}.%{v}._spf.%{d2} a:%%.example.com "
        "exists:%{l1r-}.example.com redirect=%{d}.example.net");
    ASSERT_TRUE(parsed.Record) << parsed.BadTerm;
    for (const auto& directive : parsed.Record->Directives) {
        EXPECT_TRUE(directive.DomainHasMacro) << directive.Text;
    }
    EXPECT_TRUE(parsed.Record->RedirectHasMacro);
}

}  // namespace
}  // namespace bootwell
