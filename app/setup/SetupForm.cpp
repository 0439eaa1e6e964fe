#include "app/setup/SetupForm.h"

#include "app/setup/DomainName.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "text/AsciiText.h"

namespace bootwell {

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void Trim(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsWhiteSpace(text[end - 1])) {
        --end;
    }
    std::size_t begin = 0;
    while (begin < end && IsWhiteSpace(text[begin])) {
        ++begin;
    }
    text = text.substr(begin, end - begin);
}

// Names are kept in lower case, whichever face they were typed into.
void LowerNames(std::string& mailbox, std::string& domain)
{
    mailbox = LowerAscii(mailbox);
    domain = LowerAscii(domain);
}

// A mailbox name has no ASCII form of its own, and is checked first; an
// empty domain is one not given.
std::optional<FormFault> CharacterFault(std::string_view mailbox, std::string& domain)
{
    if (!IsValidMailboxName(mailbox)) {
        return FormFault{FormRule::MailboxCharacters, std::nullopt};
    }
    if (domain.empty()) {
        return std::nullopt;
    }
    if (const std::optional<DomainRule> broken = CheckDomainName(domain)) {
        return FormFault{FormRule::Domain, broken};
    }
    return std::nullopt;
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

bool IsValidDomainName(std::string_view name)
{
    for (const char c : name) {
        if (!IsAsciiLetterOrDigit(c) && c != '.' && c != '-') {
            return false;
        }
    }
    const auto isEdge = [](char c) { return c == '.' || c == '-'; };
    return name.empty() || (!isEdge(name.front()) && !isEdge(name.back()));
}

// The rules, the tables, the report and the probes all take the name the
// server and mail clients use: a domain typed outside ASCII is turned into
// its ASCII form first. The labels are looked at as typed before, so that
// the rule named is the one the administrator broke, not IDNA's rewording
// of it, and in the ASCII form after, where IDNA may have mapped a
// character to a '.' or a '-'.
std::optional<DomainRule> CheckDomainName(std::string& domain)
{
    if (const std::optional<DomainRule> broken = BrokenLabelRule(domain)) {
        return broken;
    }
    if (!IsAscii(domain)) {
        IdnaForm form = IdnaAsciiForm(domain);
        if (form.Broken) {
            return form.Broken;
        }
        domain = std::move(form.Ascii);
    }
    if (!IsValidDomainName(domain)) {
        return DomainRule::Characters;
    }
    if (const std::optional<DomainRule> broken = BrokenLabelRule(domain)) {
        return broken;
    }
    if (domain.size() > SetupForm::NameLimit) {
        return DomainRule::TooLong;
    }
    return std::nullopt;
}

std::optional<FormFault> CheckNameLengths(std::string_view mailbox, std::string_view domain)
{
    if (mailbox.size() > SetupForm::NameLimit) {
        return FormFault{FormRule::MailboxTooLong, std::nullopt};
    }
    // A domain typed outside ASCII is measured in its ASCII form, among the
    // domain's own rules.
    if (IsAscii(domain) && domain.size() > SetupForm::NameLimit) {
        return FormFault{FormRule::DomainTooLong, DomainRule::TooLong};
    }
    return std::nullopt;
}

std::optional<FormFault> CheckForm(SetupForm& form)
{
    LowerNames(form.MailboxName, form.DomainName);
    if (const std::optional<FormFault> fault = CheckNameLengths(form.MailboxName, form.DomainName)) {
        return fault;
    }
    // The record holds the password up to its first NUL byte: the rest
    // would silently not be part of it.
    if (form.Password.find('\0') != std::string::npos || form.ConfirmPassword.find('\0') != std::string::npos) {
        return FormFault{FormRule::PasswordNulByte, std::nullopt};
    }
    if (form.Password.size() > SetupForm::PasswordLimit) {
        return FormFault{FormRule::PasswordTooLong, std::nullopt};
    }
    Trim(form.MailboxName);
    Trim(form.DomainName);
    if (form.MailboxName.empty() || form.DomainName.empty()) {
        return FormFault{FormRule::NameEmpty, std::nullopt};
    }
    if (form.Password.empty() || form.ConfirmPassword.empty()) {
        return FormFault{FormRule::PasswordEmpty, std::nullopt};
    }
    if (const std::optional<FormFault> fault = CharacterFault(form.MailboxName, form.DomainName)) {
        return fault;
    }
    if (form.Password != form.ConfirmPassword) {
        return FormFault{FormRule::PasswordMismatch, std::nullopt};
    }
    return std::nullopt;
}

std::optional<FormFault> CheckNames(std::string& mailbox, std::string& domain)
{
    LowerNames(mailbox, domain);
    if (const std::optional<FormFault> fault = CheckNameLengths(mailbox, domain)) {
        return fault;
    }
    return CharacterFault(mailbox, domain);
}

std::string FormFaultMessage(const DisplayTexts& texts, const FormFault& fault)
{
    switch (fault.Rule) {
    case FormRule::NameEmpty:
        return texts.LoadText(TextId::MailboxNameEmpty);
    case FormRule::PasswordEmpty:
        return texts.LoadText(TextId::PasswordEmpty);
    case FormRule::PasswordMismatch:
        return texts.LoadText(TextId::PasswordMismatch);
    // The dialogs' boxes hold neither a NUL byte nor more bytes than the
    // record: the command line's words serve for a face that would.
    case FormRule::PasswordNulByte:
        return texts.LoadText(TextId::CheckPasswordNulByte);
    case FormRule::PasswordTooLong:
        return texts.Format(TextId::CheckPasswordTooLong, {std::to_string(SetupForm::PasswordLimit)});
    case FormRule::DomainTooLong:
    case FormRule::Domain:
        if (fault.Domain == DomainRule::TooLong) {
            return texts.LoadText(TextId::DomainNameTooLong);
        }
        break;
    // The dialogs have one message for a mailbox name they cannot take.
    case FormRule::MailboxTooLong:
    case FormRule::MailboxCharacters:
        break;
    }
    return texts.LoadText(TextId::InvalidChars);
}

}  // namespace bootwell
