#include "app/setup/SetupForm.h"

#include "app/texts/DisplayTexts.h"
#include "app/texts/ReasonTable.h"
#include "app/texts/StringTable.h"
#include "domain/DomainName.h"
#include "text/AsciiText.h"

#include <array>
#include <span>
#include <string>
#include <utility>

namespace bootwell {

namespace {

// What a face says of a text that names a limit, the limit in decimal.
struct RuleText {
    TextId Text;
    std::size_t Limit = 0;  // 0: the text names none
};

// Each rule with the dialogs' words and, where the rule is about an
// option's value, the command line's, which name the option (TextId::None:
// the dialogs' words serve). The dialogs have one message for a mailbox
// name they cannot take, and their boxes hold neither a NUL byte nor more
// bytes than the record: the command line's words serve for a face that
// would.
struct FormRuleRow {
    FormRule Is;
    RuleText Dialog;
    RuleText CommandLine;
};

constexpr auto FormRuleRows = std::to_array<FormRuleRow>({
    {FormRule::MailboxTooLong, {TextId::InvalidChars}, {TextId::CheckMailboxTooLong, SetupForm::NameLimit}},
    {FormRule::DomainTooLong, {TextId::InvalidChars}, {TextId::DomainOptionTooLong, DomainName::MailDomainLimit}},
    {FormRule::PasswordNulByte, {TextId::CheckPasswordNulByte}, {TextId::CheckPasswordNulByte}},
    {FormRule::PasswordTooLong,
     {TextId::CheckPasswordTooLong, SetupForm::PasswordLimit},
     {TextId::CheckPasswordTooLong, SetupForm::PasswordLimit}},
    {FormRule::NameEmpty, {TextId::MailboxNameEmpty}, {TextId::None}},
    {FormRule::PasswordEmpty, {TextId::PasswordEmpty}, {TextId::None}},
    {FormRule::MailboxCharacters, {TextId::InvalidChars}, {TextId::None}},
    {FormRule::Domain, {TextId::InvalidChars}, {TextId::None}},
    {FormRule::PasswordMismatch, {TextId::PasswordMismatch}, {TextId::None}},
});
static_assert(OneRowPerValue(FormRuleRows));

RowsByValue<FormRuleRow> FormRules() { return FormRuleRows; }

std::string SayRuleText(const DisplayTexts& texts, const RuleText& words)
{
    if (words.Limit == 0) {
        return texts.LoadText(words.Text);
    }
    return texts.Format(words.Text, {std::to_string(words.Limit)});
}

void Trim(std::string& text) { text = std::string(TrimAscii(text, AsciiWhiteSpace)); }

// A mailbox name has no ASCII form of its own, and is checked first; an
// empty domain is one not given. The mailbox is in lower case already.
std::variant<CheckedNames, FormFault> CheckNamesAsGiven(std::string mailbox, std::string_view domain)
{
    if (!IsValidMailboxName(mailbox)) {
        return FormFault{FormRule::MailboxCharacters, std::nullopt};
    }
    if (domain.empty()) {
        return CheckedNames{std::move(mailbox), std::nullopt};
    }
    // The rules, the tables, the report and the probes all take the name
    // the server and mail clients use: its ASCII form.
    std::variant<DomainName, DomainRule> checked = DomainName::FromTyped(domain);
    if (const DomainRule* broken = std::get_if<DomainRule>(&checked)) {
        return FormFault{FormRule::Domain, *broken};
    }
    return CheckedNames{std::move(mailbox), std::get<DomainName>(std::move(checked))};
}

// A mailbox typed as a whole address, "admin@example.com": the mailbox and
// the domain it holds, each trimmed; nothing without an '@' between two
// names.
std::optional<std::pair<std::string, std::string>> SplitAddress(std::string text)
{
    Trim(text);
    const std::size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == text.size()) {
        return std::nullopt;
    }
    return std::pair{text.substr(0, at), text.substr(at + 1)};
}

std::string MailboxRule(const DisplayTexts& texts, const SetupForm& typed, FormFace face)
{
    std::string rule = texts.LoadText(TextId::MailboxCharactersRule);
    if (const auto address = SplitAddress(LowerAscii(typed.MailboxName))) {
        const TextId hint =
            face == FormFace::CommandLine ? TextId::MailboxHoldsDomainOption : TextId::MailboxHoldsDomainDialog;
        rule.append("; ").append(texts.Format(hint, {address->first, address->second}));
    }
    return rule;
}

}  // namespace

bool IsValidMailboxName(std::string_view name)
{
    for (const char c : name) {
        if (!IsAsciiLetterOrDigit(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

std::optional<FormFault> CheckNameLengths(std::string_view mailbox, std::string_view domain)
{
    if (mailbox.size() > SetupForm::NameLimit) {
        return FormFault{FormRule::MailboxTooLong, std::nullopt};
    }
    // A domain typed outside ASCII is measured in its ASCII form, among the
    // domain's own rules.
    if (IsAscii(domain) && domain.size() > DomainName::MailDomainLimit) {
        return FormFault{FormRule::DomainTooLong, DomainRule::TooLong};
    }
    return std::nullopt;
}

std::variant<CheckedForm, FormFault> CheckForm(const SetupForm& form)
{
    // Names are kept in lower case, whichever face they were typed into
    // (the domain's check folds its own).
    std::string mailbox = LowerAscii(form.MailboxName);
    std::string domain = form.DomainName;
    if (const std::optional<FormFault> fault = CheckNameLengths(mailbox, domain)) {
        return *fault;
    }
    // The record holds the password up to its first NUL byte: the rest
    // would silently not be part of it.
    if (form.Password.find('\0') != std::string::npos || form.ConfirmPassword.find('\0') != std::string::npos) {
        return FormFault{FormRule::PasswordNulByte, std::nullopt};
    }
    if (form.Password.size() > SetupForm::PasswordLimit) {
        return FormFault{FormRule::PasswordTooLong, std::nullopt};
    }
    Trim(mailbox);
    Trim(domain);
    if (mailbox.empty() || domain.empty()) {
        return FormFault{FormRule::NameEmpty, std::nullopt};
    }
    if (form.Password.empty() || form.ConfirmPassword.empty()) {
        return FormFault{FormRule::PasswordEmpty, std::nullopt};
    }
    std::variant<CheckedNames, FormFault> names = CheckNamesAsGiven(std::move(mailbox), domain);
    if (const FormFault* fault = std::get_if<FormFault>(&names)) {
        return *fault;
    }
    if (form.Password != form.ConfirmPassword) {
        return FormFault{FormRule::PasswordMismatch, std::nullopt};
    }
    CheckedNames& checked = std::get<CheckedNames>(names);
    return CheckedForm{std::move(checked.MailboxName), std::move(*checked.Domain), form.Password, form.CloseOpenRelay,
                       false};
}

std::variant<CheckedNames, FormFault> CheckNames(std::string_view mailbox, std::string_view domain)
{
    if (const std::optional<FormFault> fault = CheckNameLengths(mailbox, domain)) {
        return *fault;
    }
    return CheckNamesAsGiven(LowerAscii(mailbox), domain);
}

std::string FormFaultMessage(const DisplayTexts& texts, const FormFault& fault)
{
    if (fault.Domain == DomainRule::TooLong) {
        return texts.LoadText(TextId::DomainNameTooLong);
    }
    return SayRuleText(texts, RowOf(FormRules(), fault.Rule).Dialog);
}

std::optional<FieldRule> FormFaultFieldRule(const DisplayTexts& texts, const FormFault& fault, const SetupForm& typed,
                                            FormFace face)
{
    switch (fault.Rule) {
    case FormRule::MailboxCharacters:
        return FieldRule{FormField::Mailbox, MailboxRule(texts, typed, face)};
    case FormRule::Domain:
        return FieldRule{FormField::Domain, std::string(DomainRuleText(*fault.Domain))};
    case FormRule::NameEmpty: {
        // The message names the mailbox, which may be the one given.
        std::string mailbox = typed.MailboxName;
        Trim(mailbox);
        if (mailbox.empty()) {
            return std::nullopt;
        }
        return FieldRule{FormField::Domain, texts.LoadText(TextId::DomainEmptyRule)};
    }
    default:
        return std::nullopt;
    }
}

std::string FieldRuleLine(const FieldRule& field, const SetupForm& typed)
{
    const bool mailbox = field.Field == FormField::Mailbox;
    std::string line = mailbox ? "--mailbox '" : "--domain '";
    line.append(mailbox ? typed.MailboxName : typed.DomainName).append("': ").append(field.Rule);
    return line;
}

std::optional<std::string> FormFaultOptionMessage(const DisplayTexts& texts, const FormFault& fault)
{
    const RuleText& words = RowOf(FormRules(), fault.Rule).CommandLine;
    if (words.Text == TextId::None) {
        return std::nullopt;
    }
    return SayRuleText(texts, words);
}

}  // namespace bootwell
