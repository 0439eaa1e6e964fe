#include "app/SetupForm.h"

#include "app/DomainName.h"
#include "app/StringTable.h"
#include "text/AsciiText.h"

namespace bootwell {

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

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

std::optional<FormFault> ValidateForm(SetupForm& form)
{
    Trim(form.MailboxName);
    Trim(form.DomainName);
    if (form.MailboxName.empty() || form.DomainName.empty()) {
        return FormFault{TextId::MailboxNameEmpty, std::nullopt};
    }
    if (form.Password.empty() || form.ConfirmPassword.empty()) {
        return FormFault{TextId::PasswordEmpty, std::nullopt};
    }
    // A mailbox name has no ASCII form of its own, and is checked first.
    if (!IsValidMailboxName(form.MailboxName)) {
        return FormFault{TextId::InvalidChars, std::nullopt};
    }
    if (const std::optional<DomainRule> broken = CheckDomainName(form.DomainName)) {
        const unsigned message = *broken == DomainRule::TooLong ? TextId::DomainNameTooLong : TextId::InvalidChars;
        return FormFault{message, broken};
    }
    if (form.Password != form.ConfirmPassword) {
        return FormFault{TextId::PasswordMismatch, std::nullopt};
    }
    return std::nullopt;
}

}  // namespace bootwell
