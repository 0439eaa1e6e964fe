#include "app/setup/SetupForm.h"

#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"

#include <gtest/gtest.h>

#include <ostream>

namespace bootwell {

// How a failed expectation shows a fault.
void PrintTo(const FormFault& fault, std::ostream* out)
{
    *out << "form rule " << static_cast<int>(fault.Rule)
         << ", domain rule: " << (fault.Domain ? DomainRuleText(*fault.Domain) : "none");
}

namespace {

TEST(SetupForm, RulesApplyInOrderAndTheFirstFailureWins)
{
    const FormFault invalidMailbox{FormRule::MailboxCharacters, std::nullopt};
    const FormFault domainCharacters{FormRule::Domain, DomainRule::Characters};
    const FormFault nameEmpty{FormRule::NameEmpty, std::nullopt};
    const FormFault passwordEmpty{FormRule::PasswordEmpty, std::nullopt};
    const FormFault nulByte{FormRule::PasswordNulByte, std::nullopt};
    const FormFault passwordTooLong{FormRule::PasswordTooLong, std::nullopt};
    const FormFault mailboxTooLong{FormRule::MailboxTooLong, std::nullopt};
    const FormFault domainTooLong{FormRule::DomainTooLong, DomainRule::TooLong};
    const std::string name64(64, 'a');
    const std::string name65(65, 'a');
    const std::string nul("a\0b", 3);
    const struct {
        SetupForm form;
        std::optional<FormFault> fault;
    } cases[] = {
        {{"admin", "example.com", "pw", "pw"}, std::nullopt},
        {{"", "example.com", "pw", "pw"}, nameEmpty},
        {{"admin", "", "pw", "pw"}, nameEmpty},
        {{"  \t", "example.com", "pw", "pw"}, nameEmpty},
        {{"", "example.com", "a", "b"}, nameEmpty},  // emptiness before mismatch
        {{"admin", "example.com", "", "pw"}, passwordEmpty},
        {{"admin", "example.com", "pw", ""}, passwordEmpty},
        {{"ad min", "example.com", "pw", "pw"}, invalidMailbox},
        {{"admin@x", "example.com", "pw", "pw"}, invalidMailbox},
        {{"admin", "ex_ample.com", "pw", "pw"}, domainCharacters},
        {{"ad\nmin", "example.com", "pw", "pw"}, invalidMailbox},
        {{"ad min", "ex_ample.com", "pw", "pw"}, invalidMailbox},  // the mailbox first
        {{"admin", "example.com", "Secret", "secret"}, FormFault{FormRule::PasswordMismatch, std::nullopt}},
        {{"bad name", "example.com", "a", "b"}, invalidMailbox},  // characters before mismatch
        {{"admin", "example.com", "   ", "   "}, std::nullopt},   // passwords are not trimmed
        {{"admin", "example.com", "a\nb", "a\nb"}, std::nullopt},
        // The records' sizes, measured as typed, come before every other rule.
        {{name64, "example.com", "pw", "pw"}, std::nullopt},
        {{name65, "example.com", "pw", "pw"}, mailboxTooLong},
        {{name65 + " x", "ex_ample.com", "", "b"}, mailboxTooLong},
        {{"admin", name64 + ".com", "pw", "pw"}, domainTooLong},  // not the label's rule
        {{" ", name64 + "_", "", ""}, domainTooLong},
        {{"admin", "example.com", std::string(32, 'p'), std::string(32, 'p')}, std::nullopt},
        {{"admin", "example.com", std::string(33, 'p'), std::string(33, 'p')}, passwordTooLong},
        {{"admin", "example.com", nul, nul}, nulByte},
        {{"admin", "example.com", "pw", nul}, nulByte},                       // the confirmation too
        {{" ", "example.com", nul, "pw"}, nulByte},                           // before the emptiness of names
        {{"admin", "example.com", std::string(40, 'p') + nul, ""}, nulByte},  // before the length
    };
    for (auto c : cases) {
        EXPECT_EQ(CheckForm(c.form), c.fault) << c.form.MailboxName << " / " << c.form.DomainName;
    }
}

TEST(SetupForm, NamesAreTrimmedAndInLowerCaseForTheRunButPasswordsAreNot)
{
    SetupForm form{" \tAdmin \r\n", "  EXAMPLE.com ", " Pw ", " Pw "};
    EXPECT_EQ(CheckForm(form), std::nullopt);
    EXPECT_EQ(form.MailboxName, "admin");
    EXPECT_EQ(form.DomainName, "example.com");
    EXPECT_EQ(form.Password, " Pw ");
}

// A face that works with a mailbox that exists checks its names by the
// same rules, but takes them as given, and either may be left out.
TEST(SetupForm, NamesAloneKeepTheFormsRulesButAreNeitherTrimmedNorRequired)
{
    const struct {
        std::string mailbox;
        std::string domain;
        std::optional<FormFault> fault;
        std::string checkedMailbox;
        std::string checkedDomain;
    } cases[] = {
        {"Admin", "B\u00fccher.Example", std::nullopt, "admin", "xn--bcher-kva.example"},
        {"", "", std::nullopt, "", ""},
        {"admin", "", std::nullopt, "admin", ""},
        {"", "example.com", std::nullopt, "", "example.com"},
        {" admin", "example.com", FormFault{FormRule::MailboxCharacters, std::nullopt}, "", ""},
        {std::string(65, 'a'), "", FormFault{FormRule::MailboxTooLong, std::nullopt}, "", ""},
        {std::string(65, 'a'), "ex_ample.com", FormFault{FormRule::MailboxTooLong, std::nullopt}, "", ""},
        {"admin", std::string(65, 'a'), FormFault{FormRule::DomainTooLong, DomainRule::TooLong}, "", ""},
        {"admin", "exa-.com", FormFault{FormRule::Domain, DomainRule::TrailingHyphen}, "", ""},
    };
    for (auto c : cases) {
        EXPECT_EQ(CheckNames(c.mailbox, c.domain), c.fault) << c.mailbox << " / " << c.domain;
        if (!c.fault) {
            EXPECT_EQ(c.mailbox, c.checkedMailbox);
            EXPECT_EQ(c.domain, c.checkedDomain);
        }
    }
}

// The dialogs have a message for every fault, the domain's length its own.
TEST(SetupForm, EveryFaultHasTheDialogsMessage)
{
    const DisplayTexts texts("");
    const struct {
        FormFault fault;
        std::string message;
    } cases[] = {
        {{FormRule::NameEmpty, std::nullopt}, "Mailbox name can not be empty!"},
        {{FormRule::MailboxTooLong, std::nullopt}, "Mailbox name contains invaild char(s)!"},
        {{FormRule::MailboxCharacters, std::nullopt}, "Mailbox name contains invaild char(s)!"},
        {{FormRule::Domain, DomainRule::LeadingHyphen}, "Mailbox name contains invaild char(s)!"},
        {{FormRule::Domain, DomainRule::TooLong}, "Domain name is longer than 64 characters in its ASCII form!"},
        {{FormRule::DomainTooLong, DomainRule::TooLong}, "Domain name is longer than 64 characters in its ASCII form!"},
        {{FormRule::PasswordNulByte, std::nullopt}, "the password contains a NUL byte"},
        {{FormRule::PasswordTooLong, std::nullopt}, "the password is longer than 32 bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormFaultMessage(texts, c.fault), c.message);
    }
    EXPECT_EQ(FormFaultMessage(texts, {FormRule::PasswordEmpty, std::nullopt}), texts.LoadText(TextId::PasswordEmpty));
    EXPECT_EQ(FormFaultMessage(texts, {FormRule::PasswordMismatch, std::nullopt}),
              texts.LoadText(TextId::PasswordMismatch));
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
        const std::optional<FormFault> fault = CheckForm(form);
        if (!c.broken) {
            EXPECT_EQ(fault, std::nullopt) << c.domain;
            EXPECT_EQ(form.DomainName, c.ascii);
            continue;
        }
        EXPECT_EQ(fault, (FormFault{FormRule::Domain, c.broken})) << c.domain;
    }
    SetupForm mailbox{"j\u00f6rg", "example.com", "pw", "pw"};
    EXPECT_EQ(CheckForm(mailbox), (FormFault{FormRule::MailboxCharacters, std::nullopt}));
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
