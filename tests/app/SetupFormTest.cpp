#include "app/SetupForm.h"

#include "app/StringTable.h"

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
        {{"admin", "example.com", "   ", "   "}, std::nullopt},        // passwords are not trimmed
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
    for (const char* bad : {".example.com", "example.com.", "-a.com", "a.com-", "a_b.com", "a b", "caf\xc3\xa9.fr",
                            "-", "."}) {
        EXPECT_FALSE(IsValidDomainName(bad)) << bad;
    }
}

}  // namespace
}  // namespace bootwell
