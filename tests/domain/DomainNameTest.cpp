// Which names a mail domain and DNS take, in one type: a mail domain as an
// administrator types it, and the names DNS is asked for and answers with.
#include "domain/DomainName.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace bootwell {

void PrintTo(DomainRule rule, std::ostream* out) { *out << DomainRuleText(rule); }

namespace {

// The ASCII form of a typed name, or the rule it breaks.
std::variant<std::string, DomainRule> Typed(std::string_view typed)
{
    const std::variant<DomainName, DomainRule> checked = DomainName::FromTyped(typed);
    if (const DomainName* name = std::get_if<DomainName>(&checked)) {
        return name->Ascii();
    }
    return std::get<DomainRule>(checked);
}

// Every face hands the check the domain in UTF-8, and both builds convert
// it with the same IDNA: a name is stored alike wherever it was typed. A
// domain is refused when no mail could ever reach it, with the rule that
// the unattended mode names.
TEST(DomainName, AMailDomainIsANameThatCanExistInItsAsciiForm)
{
    const std::string label63(63, 'a');
    const std::string label50(50, 'a');
    const std::string umlauts60 = [] {
        std::string text;
        for (int i = 0; i < 60; ++i) {
            text += "\u00fc";
        }
        return text;
    }();
    const struct {
        std::string typed;
        std::variant<std::string, DomainRule> checked;  // the ASCII form, or the rule broken
    } cases[] = {
        // Accepted, and the form the run uses.
        {"example.com", "example.com"},  // ASCII stays byte for byte
        {"Example.COM", "example.com"},
        {"b\u00fccher.example", "xn--bcher-kva.example"},
        {"B\u00dcCHER.example", "xn--bcher-kva.example"},
        {"fa\u00df.de", "xn--fa-hia.de"},               // IDNA 2008 keeps the sharp s
        {"u\u0308ber.example", "xn--ber-goa.example"},  // composed (NFC) first
        {"\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3.gr", "xn--kxa6akbbkh.gr"},
        {"xn--fa-hia.de", "xn--fa-hia.de"},  // an A-label that decodes
        {"XN--FA-HIA.DE", "xn--fa-hia.de"},
        {"a\u3002b.example", "a.b.example"},  // the ideographic full stop is a dot
        {"localhost", "localhost"},
        {"intranet", "intranet"},
        {"123.example", "123.example"},
        {"1.2.3.4", "1.2.3.4"},
        {label63, label63},
        {"ab--cd.example", "ab--cd.example"},  // ASCII labels are not held to IDNA
        // Labels that no name can have.
        {"example..com", DomainRule::EmptyLabel},
        {"m\u00fcller..example", DomainRule::EmptyLabel},
        {".example.com", DomainRule::EmptyLabel},
        {"example.com.", DomainRule::EmptyLabel},
        {"a\u3002\u3002b.example", DomainRule::EmptyLabel},  // empty only once the dots are mapped
        {"exa-.com", DomainRule::TrailingHyphen},
        {"example.com-", DomainRule::TrailingHyphen},
        {"m\u00fcller-.example", DomainRule::TrailingHyphen},
        {"-example.com", DomainRule::LeadingHyphen},
        {"mail.-x.com", DomainRule::LeadingHyphen},
        {std::string(64, 'a'), DomainRule::LabelTooLong},  // within the name's 64 characters
        {umlauts60 + ".de", DomainRule::LabelTooLong},     // 66 bytes in its ASCII form
        {"xn--zz.example", DomainRule::UndecodableALabel},
        {"mail.xn--a.example", DomainRule::UndecodableALabel},
        {"\u00fc.xn--zz", DomainRule::UndecodableALabel},
        // Characters, as typed or in the ASCII form.
        {"ex_ample.com", DomainRule::Characters},
        {"_dmarc.example.com", DomainRule::Characters},
        {"b\u00fccher_x.example", DomainRule::Characters},
        {"b\u00fccher example", DomainRule::Characters},
        {"a\u00fc@b.example", DomainRule::Characters},
        {std::string("exa\0mple.com", 11), DomainRule::Characters},  // nothing after a NUL is dropped
        // Typed outside ASCII with no IDNA form.
        {"caf\xe9.example", DomainRule::NoIdnaForm},  // Latin-1, not UTF-8
        {"\u00fcb--cd.example", DomainRule::NoIdnaForm},
        {"\u2603.example", DomainRule::NoIdnaForm},              // a snowman is no letter
        {"\u0661\u0662\u0663.example", DomainRule::NoIdnaForm},  // Arabic-Indic digits break the bidi rule
        // The record's limit applies to the ASCII form.
        {std::string(60, 'a') + ".com", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com"},
        {std::string(61, 'a') + ".com", DomainRule::TooLong},
        {label50 + ".\u00e9t\u00e9.example", DomainRule::TooLong},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Typed(c.typed), c.checked) << c.typed;
    }
}

TEST(DomainName, DnsAsksOnlyForNamesMadeOfLabels)
{
    // 253 bytes, the most a name may have: three labels of 63 and one of 61.
    const std::string label(63, 'a');
    const std::string longest = label + "." + label + "." + label + "." + std::string(61, 'b');
    for (const std::string& name :
         std::initializer_list<std::string>{"example.com", "example.com.", "_dmarc.example.com", "a",
                                            "xn--bcher-kva.example", std::string(63, 'a') + ".com", longest}) {
        EXPECT_TRUE(IsDnsName(name)) << name;
    }
    for (const std::string& name : std::initializer_list<std::string>{
             "", ".", "example..com", ".example.com", "example.com..", "exa mple.com", "mail\".example.com",
             "mail\nexample.com", "b\u00fccher.example", std::string(64, 'a') + ".com", longest + "b"}) {
        EXPECT_FALSE(IsDnsName(name)) << name;
    }
    EXPECT_EQ(FoldedDnsName("Mail.Example.COM."), "mail.example.com");
    // An alias may lead where RFC 2317 delegates part of a reverse zone.
    EXPECT_FALSE(IsDnsName("2.0/25.2.0.192.in-addr.arpa"));
    EXPECT_TRUE(IsAliasTarget("2.0/25.2.0.192.in-addr.arpa"));
    EXPECT_FALSE(IsAliasTarget("2.0\\/25.2.0.192.in-addr.arpa"));
    EXPECT_FALSE(IsAliasTarget("a..b"));
}

// The form and DNS read a name through the one type: whatever the form
// takes, DNS takes as the same name, and DNS takes besides what only DNS
// has a use for.
TEST(DomainName, TheFormAndDnsAgreeOnAName)
{
    for (const char* typed : {"Example.COM", "b\u00fccher.example", "xn--fa-hia.de", "a\u3002b.example"}) {
        const std::variant<DomainName, DomainRule> mail = DomainName::FromTyped(typed);
        ASSERT_TRUE(std::holds_alternative<DomainName>(mail)) << typed;
        const DomainName& name = std::get<DomainName>(mail);
        EXPECT_EQ(DomainName::FromDns(name.Ascii()), name) << typed;
        EXPECT_EQ(DomainName::FromDns(name.Ascii() + "."), name) << typed;
        EXPECT_EQ(FoldedDnsName(name.Ascii()), name.Ascii()) << typed;
    }
    for (const char* onlyDns : {"_dmarc.example.com", "example.com.", "-mx.example", "mx-.example"}) {
        EXPECT_TRUE(std::holds_alternative<DomainRule>(DomainName::FromTyped(onlyDns))) << onlyDns;
        ASSERT_TRUE(DomainName::FromDns(onlyDns)) << onlyDns;
        EXPECT_EQ(DomainName::FromDns(onlyDns)->Ascii(), FoldedDnsName(onlyDns));
    }
}

TEST(DomainName, ShowsItsLabelsAsTypedAndKeepsAnAsciiFormThatDoesNotDecode)
{
    for (const char* typed :
         {"b\u00fccher.example", "fa\u00df.de", "\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2.gr", "example.com"}) {
        const std::variant<DomainName, DomainRule> mail = DomainName::FromTyped(typed);
        ASSERT_TRUE(std::holds_alternative<DomainName>(mail)) << typed;
        EXPECT_EQ(std::get<DomainName>(mail).Display(), typed);
    }
    // DNS may answer with a name whose A-label is none.
    ASSERT_TRUE(DomainName::FromDns("xn--zz.example"));
    EXPECT_EQ(DomainName::FromDns("XN--ZZ.example")->Display(), "xn--zz.example");
}

}  // namespace
}  // namespace bootwell
