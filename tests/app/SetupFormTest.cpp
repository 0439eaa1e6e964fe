#include "app/SetupForm.h"

#include "app/StringTable.h"

#include <gtest/gtest.h>

#include <ostream>

namespace bootwell {

// How a failed expectation shows a fault.
void PrintTo(const FormFault& fault, std::ostream* out)
{
    *out << "message " << fault.Message << ", rule: " << (fault.Domain ? DomainRuleText(*fault.Domain) : "none");
}

namespace {

TEST(SetupForm, RulesApplyInOrderAndTheFirstFailureWins)
{
    const FormFault invalidMailbox{TextId::InvalidChars, std::nullopt};
    const FormFault domainCharacters{TextId::InvalidChars, DomainRule::Characters};
    const struct {
        SetupForm form;
        std::optional<FormFault> fault;
    } cases[] = {
        {{"admin", "example.com", "pw", "pw"}, std::nullopt},
        {{"", "example.com", "pw", "pw"}, FormFault{TextId::MailboxNameEmpty, std::nullopt}},
        {{"admin", "", "pw", "pw"}, FormFault{TextId::MailboxNameEmpty, std::nullopt}},
        {{"  \t", "example.com", "pw", "pw"}, FormFault{TextId::MailboxNameEmpty, std::nullopt}},
        {{"", "example.com", "a", "b"},
         FormFault{TextId::MailboxNameEmpty, std::nullopt}},  // emptiness before mismatch
        {{"admin", "example.com", "", "pw"}, FormFault{TextId::PasswordEmpty, std::nullopt}},
        {{"admin", "example.com", "pw", ""}, FormFault{TextId::PasswordEmpty, std::nullopt}},
        {{"ad min", "example.com", "pw", "pw"}, invalidMailbox},
        {{"admin@x", "example.com", "pw", "pw"}, invalidMailbox},
        {{"admin", "ex_ample.com", "pw", "pw"}, domainCharacters},
        {{"ad\nmin", "example.com", "pw", "pw"}, invalidMailbox},
        {{"ad min", "ex_ample.com", "pw", "pw"}, invalidMailbox},  // the mailbox first
        {{"admin", "example.com", "Secret", "secret"}, FormFault{TextId::PasswordMismatch, std::nullopt}},
        {{"bad name", "example.com", "a", "b"}, invalidMailbox},  // characters before mismatch
        {{"admin", "example.com", "   ", "   "}, std::nullopt},   // passwords are not trimmed
        {{"admin", "example.com", "a\nb", "a\nb"}, std::nullopt},
    };
    for (auto c : cases) {
        EXPECT_EQ(ValidateForm(c.form), c.fault) << c.form.MailboxName << " / " << c.form.DomainName;
    }
}

TEST(SetupForm, NamesAreTrimmedForTheRunButPasswordsAreNot)
{
    SetupForm form{" \tadmin \r\n", "  example.com ", " pw ", " pw "};
    EXPECT_EQ(ValidateForm(form), std::nullopt);
    EXPECT_EQ(form.MailboxName, "admin");
    EXPECT_EQ(form.DomainName, "example.com");
    EXPECT_EQ(form.Password, " pw ");
}

// Every face hands the check the domain in UTF-8, and both builds convert
// it with the same IDNA: a name is stored alike wherever it was typed. A
// domain is refused when no mail could ever reach it, with the message the
// dialog shows and the rule that the unattended mode names.
TEST(SetupForm, DomainIsANameThatCanExistInItsAsciiForm)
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
        std::string domain;
        std::optional<DomainRule> broken;  // nullopt: accepted
        std::string ascii;                 // what the run then uses
    } cases[] = {
        // Accepted, and the form the run uses.
        {"example.com", std::nullopt, "example.com"},  // ASCII stays byte for byte
        {"b\u00fccher.example", std::nullopt, "xn--bcher-kva.example"},
        {"  m\u00fcller.example ", std::nullopt, "xn--mller-kva.example"},
        {"B\u00dcCHER.example", std::nullopt, "xn--bcher-kva.example"},
        {"fa\u00df.de", std::nullopt, "xn--fa-hia.de"},               // IDNA 2008 keeps the sharp s
        {"u\u0308ber.example", std::nullopt, "xn--ber-goa.example"},  // composed (NFC) first
        {"\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3.gr", std::nullopt, "xn--kxa6akbbkh.gr"},
        {"xn--fa-hia.de", std::nullopt, "xn--fa-hia.de"},   // an A-label that decodes
        {"a\u3002b.example", std::nullopt, "a.b.example"},  // the ideographic full stop is a dot
        {"localhost", std::nullopt, "localhost"},
        {"intranet", std::nullopt, "intranet"},
        {"123.example", std::nullopt, "123.example"},
        {"1.2.3.4", std::nullopt, "1.2.3.4"},
        {label63, std::nullopt, label63},
        {"ab--cd.example", std::nullopt, "ab--cd.example"},  // ASCII labels are not held to IDNA
        // Labels that no name can have.
        {"example..com", DomainRule::EmptyLabel, ""},
        {"m\u00fcller..example", DomainRule::EmptyLabel, ""},
        {".example.com", DomainRule::EmptyLabel, ""},
        {"example.com.", DomainRule::EmptyLabel, ""},
        {"a\u3002\u3002b.example", DomainRule::EmptyLabel, ""},  // empty only once the dots are mapped
        {"exa-.com", DomainRule::TrailingHyphen, ""},
        {"example.com-", DomainRule::TrailingHyphen, ""},
        {"m\u00fcller-.example", DomainRule::TrailingHyphen, ""},
        {"-example.com", DomainRule::LeadingHyphen, ""},
        {"mail.-x.com", DomainRule::LeadingHyphen, ""},
        {std::string(64, 'a'), DomainRule::LabelTooLong, ""},  // within the name's 64 characters
        {umlauts60 + ".de", DomainRule::LabelTooLong, ""},     // 66 bytes in its ASCII form
        {"xn--zz.example", DomainRule::UndecodableALabel, ""},
        {"mail.xn--a.example", DomainRule::UndecodableALabel, ""},
        {"\u00fc.xn--zz", DomainRule::UndecodableALabel, ""},
        // Characters, as typed or in the ASCII form.
        {"ex_ample.com", DomainRule::Characters, ""},
        {"b\u00fccher_x.example", DomainRule::Characters, ""},
        {"b\u00fccher example", DomainRule::Characters, ""},
        {"a\u00fc@b.example", DomainRule::Characters, ""},
        {std::string("exa\0mple.com", 11), DomainRule::Characters, ""},  // nothing after a NUL is dropped
        // Typed outside ASCII with no IDNA form.
        {"caf\xe9.example", DomainRule::NoIdnaForm, ""},  // Latin-1, not UTF-8
        {"\u00fcb--cd.example", DomainRule::NoIdnaForm, ""},
        {"\u2603.example", DomainRule::NoIdnaForm, ""},              // a snowman is no letter
        {"\u0661\u0662\u0663.example", DomainRule::NoIdnaForm, ""},  // Arabic-Indic digits break the bidi rule
        // The record's limit applies to the ASCII form.
        {label50 + ".\u00e9t\u00e9.example", DomainRule::TooLong, ""},
    };
    for (const auto& c : cases) {
        SetupForm form{"admin", c.domain, "pw", "pw"};
        const std::optional<FormFault> fault = ValidateForm(form);
        if (!c.broken) {
            EXPECT_EQ(fault, std::nullopt) << c.domain;
            EXPECT_EQ(form.DomainName, c.ascii);
            continue;
        }
        const unsigned message = *c.broken == DomainRule::TooLong ? TextId::DomainNameTooLong : TextId::InvalidChars;
        EXPECT_EQ(fault, (FormFault{message, c.broken})) << c.domain;
    }
    SetupForm mailbox{"j\u00f6rg", "example.com", "pw", "pw"};
    EXPECT_EQ(ValidateForm(mailbox), (FormFault{TextId::InvalidChars, std::nullopt}));
}

TEST(SetupForm, MailboxNamesTakeDotUnderscoreAndHyphenAnywhere)
{
    for (const char* good : {"a", "A.b_c-d", ".lead", "trail-", "_", "0123456789"}) {
        EXPECT_TRUE(IsValidMailboxName(good)) << good;
    }
    for (const char* bad : {"a b", "a@b", "a+b", "\xe9t\xe9", "caf\xc3\xa9", "a/b", "a\tb"}) {
        EXPECT_FALSE(IsValidMailboxName(bad)) << bad;
    }
}

TEST(SetupForm, DomainNamesMayNotStartOrEndWithDotOrHyphen)
{
    for (const char* good : {"example.com", "a", "A-1.B-2", "x..y", "1.2.3.4"}) {
        EXPECT_TRUE(IsValidDomainName(good)) << good;
    }
    for (const char* bad :
         {".example.com", "example.com.", "-a.com", "a.com-", "a_b.com", "a b", "caf\xc3\xa9.fr", "-", "."}) {
        EXPECT_FALSE(IsValidDomainName(bad)) << bad;
    }
}

}  // namespace
}  // namespace bootwell
