/*
 * Tests the setup form's checks. CheckForm turns a form of mailbox, domain, password and
 * confirmation into either a CheckedForm, with the names trimmed and lower-cased and the password
 * as typed, or the first FormFault found in a fixed rule order. CheckNames applies the same name
 * rules to untrimmed names, either of which may be empty. FormFaultMessage and
 * FormFaultOptionMessage turn a fault into the dialogs' words, or into a command-line sentence
 * that names the offending option. FaultOf and PrintTo let table-driven cases compare, and print,
 * a single optional fault.
 */
#include "app/setup/SetupForm.h"

#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <variant>

namespace bootwell {

// How a failed expectation shows a fault.
void PrintTo(const FormFault& fault, std::ostream* out)
{
    *out << "form rule " << static_cast<int>(fault.Rule)
         << ", domain rule: " << (fault.Domain ? DomainRuleText(*fault.Domain) : "none");
}

namespace {

// Keeps only the fault side of CheckForm's result, so a form that passes gives nullopt and matches
// a case whose expected fault is nullopt.
std::optional<FormFault> FaultOf(const SetupForm& form)
{
    const std::variant<CheckedForm, FormFault> checked = CheckForm(form);
    if (const FormFault* fault = std::get_if<FormFault>(&checked)) {
        return *fault;
    }
    return std::nullopt;
}

// The cases trace the order. A NUL byte in either password is checked first, even before a 40-byte
// password's length. The records' sizes come next, ahead of names, characters and emptiness: a
// 65-character mailbox with a bad domain and an empty password still reports MailboxTooLong.
// Whitespace-only names count as empty after trimming, and emptiness comes before a password
// mismatch.
TEST(SetupForm, RulesApplyInOrderAndTheFirstFailureWins)
{
    // Two kinds of domain fault exist: FormRule::Domain carries the domain's own rule, while
    // DomainTooLong also carries DomainRule::TooLong.
    const FormFault invalidMailbox{FormRule::MailboxCharacters, std::nullopt};
    const FormFault domainCharacters{FormRule::Domain, DomainRule::Characters};
    const FormFault nameEmpty{FormRule::NameEmpty, std::nullopt};
    const FormFault passwordEmpty{FormRule::PasswordEmpty, std::nullopt};
    const FormFault nulByte{FormRule::PasswordNulByte, std::nullopt};
    const FormFault passwordTooLong{FormRule::PasswordTooLong, std::nullopt};
    const FormFault mailboxTooLong{FormRule::MailboxTooLong, std::nullopt};
    const FormFault domainTooLong{FormRule::DomainTooLong, DomainRule::TooLong};
    // 64 characters is the largest mailbox that passes, and 65 gives MailboxTooLong. For the
    // domain, name64 + ".com" has 68 characters and gives DomainTooLong.
    const std::string name64(64, 'a');
    const std::string name65(65, 'a');
    // The length is given explicitly because a literal alone would end the string at the embedded
    // NUL, dropping the 'b'.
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
    // The mailbox and domain are streamed into a failure message so the failing case can be told
    // apart.
    for (auto c : cases) {
        EXPECT_EQ(FaultOf(c.form), c.fault) << c.form.MailboxName << " / " << c.form.DomainName;
    }
}

TEST(SetupForm, NamesAreTrimmedAndInLowerCaseForTheRunButPasswordsAreNot)
{
    // Trimming removes spaces, tabs, CR and LF from both names, but the password keeps its spaces
    // and its capital letter.
    const std::variant<CheckedForm, FormFault> checked = CheckForm({" \tAdmin \r\n", "  EXAMPLE.com ", " Pw ", " Pw "});
    ASSERT_TRUE(std::holds_alternative<CheckedForm>(checked));
    const CheckedForm& form = std::get<CheckedForm>(checked);
    EXPECT_EQ(form.MailboxName, "admin");
    EXPECT_EQ(form.Domain.Ascii(), "example.com");
    EXPECT_EQ(form.Password, " Pw ");
}

// A face that works with a mailbox that exists checks its names by the
// same rules, but takes them as given, and either may be left out.
TEST(SetupForm, NamesAloneKeepTheFormsRulesButAreNeitherTrimmedNorRequired)
{
    // The checked names are only compared when no fault is expected. A non-ASCII domain comes back
    // lower-cased in its ASCII (xn--) form.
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
    for (const auto& c : cases) {
        // With no trimming, " admin" breaks the character rule instead of being accepted as
        // "admin".
        const std::variant<CheckedNames, FormFault> checked = CheckNames(c.mailbox, c.domain);
        // A fault ends the case here, since a failed check has no names to compare.
        if (const FormFault* fault = std::get_if<FormFault>(&checked)) {
            EXPECT_EQ(std::optional(*fault), c.fault) << c.mailbox << " / " << c.domain;
            continue;
        }
        // Stops the test if a fault was expected but the names passed, before get reads the
        // success side.
        ASSERT_EQ(c.fault, std::nullopt) << c.mailbox << " / " << c.domain;
        const CheckedNames& names = std::get<CheckedNames>(checked);
        EXPECT_EQ(names.MailboxName, c.checkedMailbox);
        // An empty domain is accepted and yields no Domain at all, so it is compared as "".
        EXPECT_EQ(names.Domain ? names.Domain->Ascii() : "", c.checkedDomain);
    }
}

// The dialogs have a message for every fault, the domain's length its own.
TEST(SetupForm, EveryFaultHasTheDialogsMessage)
{
    const DisplayTexts texts("");
    // A too-long mailbox and a domain's hyphen rule share the characters message. Only
    // DomainRule::TooLong gets the length message, whichever FormRule carries it.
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
    // These two are compared against the loaded text table instead of fixed words, so the test
    // follows whatever those texts say.
    EXPECT_EQ(FormFaultMessage(texts, {FormRule::PasswordEmpty, std::nullopt}), texts.LoadText(TextId::PasswordEmpty));
    EXPECT_EQ(FormFaultMessage(texts, {FormRule::PasswordMismatch, std::nullopt}),
              texts.LoadText(TextId::PasswordMismatch));
}

// The command line names the option whose value breaks a rule, and leaves
// the other rules to the dialogs' words.
TEST(SetupForm, TheCommandLineNamesTheOptionItsValueBreaks)
{
    const DisplayTexts texts("");
    // An empty optional means the command line has no sentence of its own for that fault. The
    // password faults use the same words as the dialogs.
    const struct {
        FormFault fault;
        std::optional<std::string> message;
    } cases[] = {
        {{FormRule::MailboxTooLong, std::nullopt}, "--mailbox is longer than 64 characters"},
        {{FormRule::DomainTooLong, DomainRule::TooLong}, "--domain is longer than 64 characters"},
        {{FormRule::PasswordNulByte, std::nullopt}, "the password contains a NUL byte"},
        {{FormRule::PasswordTooLong, std::nullopt}, "the password is longer than 32 bytes"},
        {{FormRule::NameEmpty, std::nullopt}, std::nullopt},
        {{FormRule::MailboxCharacters, std::nullopt}, std::nullopt},
        {{FormRule::Domain, DomainRule::LeadingHyphen}, std::nullopt},
        {{FormRule::PasswordMismatch, std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormFaultOptionMessage(texts, c.fault), c.message);
    }
}

// The domain's own rules are the domain's (tests/domain); the form trims
// the name it hands them, and names the rule a domain breaks.
TEST(SetupForm, TheDomainIsTrimmedThenCheckedByItsOwnRules)
{
    // Surrounding spaces are trimmed before the name is converted to its ASCII form.
    const std::variant<CheckedForm, FormFault> umlaut = CheckForm({"admin", "  m\u00fcller.example ", "pw", "pw"});
    ASSERT_TRUE(std::holds_alternative<CheckedForm>(umlaut));
    EXPECT_EQ(std::get<CheckedForm>(umlaut).Domain.Ascii(), "xn--mller-kva.example");
    EXPECT_EQ(FaultOf({"admin", "exa-.com", "pw", "pw"}), (FormFault{FormRule::Domain, DomainRule::TrailingHyphen}));
    // A trailing dot leaves an empty last label and is refused, not dropped.
    EXPECT_EQ(FaultOf({"admin", "example.com.", "pw", "pw"}), (FormFault{FormRule::Domain, DomainRule::EmptyLabel}));
    // A non-ASCII mailbox is refused as bad characters, not converted as the domain is.
    EXPECT_EQ(FaultOf({"j\u00f6rg", "example.com", "pw", "pw"}),
              (FormFault{FormRule::MailboxCharacters, std::nullopt}));
}

TEST(SetupForm, MailboxNamesTakeDotUnderscoreAndHyphenAnywhere)
{
    for (const char* good : {"a", "A.b_c-d", ".lead", "trail-", "_", "0123456789"}) {
        EXPECT_TRUE(IsValidMailboxName(good)) << good;
    }
    // Both single Latin-1 bytes and UTF-8 sequences are refused, as are space, tab, @, + and /.
    for (const char* bad : {"a b", "a@b", "a+b", "\xe9t\xe9", "caf\xc3\xa9", "a/b", "a\tb"}) {
        EXPECT_FALSE(IsValidMailboxName(bad)) << bad;
    }
}

}  // namespace
}  // namespace bootwell
