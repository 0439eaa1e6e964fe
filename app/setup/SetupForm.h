#pragma once

#include "app/host/PasswordInput.h"
#include "domain/DomainName.h"
#include "store/tables/DomainRecord.h"
#include "store/tables/MailboxRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bootwell {

class DisplayTexts;

// What the administrator typed into the dialog.
struct SetupForm {
    // The records' sizes: a mailbox name's bytes as its record keeps them
    // (a domain's: DomainName::MailDomainLimit, proven below to be its
    // record's), a password's bytes.
    static constexpr std::size_t NameLimit = decltype(MailboxRecord::name)::Capacity;
    static constexpr std::size_t PasswordLimit = PasswordLine::MostBytes;

    std::string MailboxName;
    std::string DomainName;
    std::string Password;
    std::string ConfirmPassword;
    bool CloseOpenRelay = true;
};

// The domain layer cannot see the records: its limit is proven here to be
// what both records that hold a domain keep.
static_assert(DomainName::MailDomainLimit == decltype(DomainRecord::domain)::Capacity);
static_assert(DomainName::MailDomainLimit == decltype(MailboxRecord::domain)::Capacity);

// A form that keeps every rule, as a run takes it: the names as the
// server's tables hold them (trimmed, in lower case, the domain in its
// ASCII form), the password as typed.
struct CheckedForm {
    std::string MailboxName;
    DomainName Domain;
    std::string Password;
    bool CloseOpenRelay = true;
    // A mailbox that exists already takes this password (--update-password);
    // else a run never changes an existing mailbox's password.
    bool SetExistingPassword = false;
};

// The rules of the form, in the order the check applies them.
enum class FormRule {
    MailboxTooLong,     // more than NameLimit bytes as typed
    DomainTooLong,      // typed in ASCII, more than DomainName::MailDomainLimit characters
    PasswordNulByte,    // the record would end the password at it
    PasswordTooLong,    // more than PasswordLimit bytes
    NameEmpty,          // the mailbox or the domain, once trimmed
    PasswordEmpty,      // the password or its confirmation
    MailboxCharacters,  // other than letters, digits, '.', '_' and '-' in ASCII
    Domain,             // a rule of DomainRule, named in FormFault::Domain
    PasswordMismatch,
    Count,  // counts those above, for the tables that word them
};

// Why a form cannot be used: the rule it breaks and, when the domain is at
// fault, the domain's rule (DomainRule::TooLong for FormRule::DomainTooLong).
struct FormFault {
    FormRule Rule;
    std::optional<DomainRule> Domain;

    bool operator==(const FormFault&) const = default;
};

// The one form check of every face. Trims both names and turns them to
// lower case (in ASCII), turns a domain typed outside ASCII (in UTF-8) into
// its ASCII (IDNA) form, then checks the rules in FormRule's order. The
// form a run takes, or the first failing rule.
std::variant<CheckedForm, FormFault> CheckForm(const SetupForm& form);

// The first rules of CheckForm, those of the names' lengths as typed: a
// face that asks for the password after the names applies them before it
// asks.
std::optional<FormFault> CheckNameLengths(std::string_view mailbox, std::string_view domain);

// The names alone, for a face that works with a mailbox that exists:
// neither is trimmed, and either may be empty (not given).
struct CheckedNames {
    std::string MailboxName;  // in lower case
    std::optional<DomainName> Domain;
};
std::variant<CheckedNames, FormFault> CheckNames(std::string_view mailbox, std::string_view domain);

// What the dialogs say of a fault, in the language file's words.
std::string FormFaultMessage(const DisplayTexts& texts, const FormFault& fault);
// What the command line says instead, naming the option, where the rule is
// about an option's value or what standard input gave; nothing where the
// dialogs' words serve.
std::optional<std::string> FormFaultOptionMessage(const DisplayTexts& texts, const FormFault& fault);

// The name fields a fault may be about, and the face that says it.
enum class FormField { Mailbox, Domain };
enum class FormFace { Dialog, CommandLine };

// What the message of a fault leaves unsaid: the field it is about and the
// rule that field breaks, with where the domain goes for a mailbox typed
// with it. The dialogs' messages are fixed, and one of them blames the
// mailbox for every name it cannot take.
struct FieldRule {
    FormField Field;
    std::string Rule;
};
// Nothing where the message names its field and rule already; `typed` is
// the form as the administrator typed it.
std::optional<FieldRule> FormFaultFieldRule(const DisplayTexts& texts, const FormFault& fault, const SetupForm& typed,
                                            FormFace face);
// The command line's words for it: "--domain 'example..com': <rule>", the
// option at fault with the value as typed.
std::string FieldRuleLine(const FieldRule& field, const SetupForm& typed);

// Letters, digits, '.', '_' and '-' in ASCII, anywhere.
bool IsValidMailboxName(std::string_view name);

}  // namespace bootwell
