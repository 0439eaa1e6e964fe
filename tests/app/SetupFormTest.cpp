#include "app/SetupForm.h"

#include "app/StringTable.h"
#include "tests/support/LocalText.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

TEST(SetupForm, RulesApplyInOrderAndTheFirstFailureWins)
{
    const struct {
        SetupForm form;
        std::optional<unsigned> message;
    } cases[] = {
        {{"admin", "example.com", "pw", "pw"}, std::nullopt},
        {{"", "example.com", "pw", "pw"}, TextId::MailboxNameEmpty},
        {{"admin", "", "pw", "pw"}, TextId::MailboxNameEmpty},
        {{"  \t", "example.com", "pw", "pw"}, TextId::MailboxNameEmpty},
        {{"", "example.com", "a", "b"}, TextId::MailboxNameEmpty},  // emptiness before mismatch
        {{"admin", "example.com", "", "pw"}, TextId::PasswordEmpty},
        {{"admin", "example.com", "pw", ""}, TextId::PasswordEmpty},
        {{"ad min", "example.com", "pw", "pw"}, TextId::InvalidChars},
        {{"admin@x", "example.com", "pw", "pw"}, TextId::InvalidChars},
        {{"admin", "ex_ample.com", "pw", "pw"}, TextId::InvalidChars},
        {{"ad\nmin", "example.com", "pw", "pw"}, TextId::InvalidChars},
        {{"admin", "example.com", "Secret", "secret"}, TextId::PasswordMismatch},
        {{"bad name", "example.com", "a", "b"}, TextId::InvalidChars},  // characters before mismatch
        {{"admin", "example.com", "   ", "   "}, std::nullopt},         // passwords are not trimmed
        {{"admin", "example.com", "a\nb", "a\nb"}, std::nullopt},
    };
    for (auto c : cases) {
        EXPECT_EQ(ValidateForm(c.form), c.message) << c.form.MailboxName << " / " << c.form.DomainName;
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

// A domain typed in Unicode is the name mail clients and the name service
// use, its ASCII form, for the rules and for everything after them.
TEST(SetupForm, DomainTypedOutsideAsciiTakesItsAsciiForm)
{
    const std::string longLabel(50, 'a');
    const struct {
        std::string domain;
        std::optional<unsigned> message;
        std::string ascii;  // what the run then uses
    } cases[] = {
        {test::LocalText("b\u00fccher.example"), std::nullopt, "xn--bcher-kva.example"},
        {test::LocalText("  m\u00fcller.example "), std::nullopt, "xn--mller-kva.example"},
        {test::LocalText("B\u00dcCHER.example"), std::nullopt, "xn--bcher-kva.example"},
        {"example.com", std::nullopt, "example.com"},  // ASCII stays byte for byte
        // The rules and the limit apply to the ASCII form.
        {test::LocalText("b\u00fccher_x.example"), TextId::InvalidChars, ""},
        {test::LocalText("b\u00fccher example"), TextId::InvalidChars, ""},
        {test::LocalText(longLabel + ".\u00e9t\u00e9.example"), TextId::DomainNameTooLong, ""},
    };
    for (const auto& c : cases) {
        SetupForm form{"admin", c.domain, "pw", "pw"};
        EXPECT_EQ(ValidateForm(form), c.message) << c.domain;
        if (!c.message) {
            EXPECT_EQ(form.DomainName, c.ascii);
        }
    }
    SetupForm mailbox{test::LocalText("j\u00f6rg"), "example.com", "pw", "pw"};
    EXPECT_EQ(ValidateForm(mailbox), TextId::InvalidChars);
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
