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

std::optional<unsigned> ValidateForm(SetupForm& form)
{
    Trim(form.MailboxName);
    Trim(form.DomainName);
    if (form.MailboxName.empty() || form.DomainName.empty()) {
        return TextId::MailboxNameEmpty;
    }
    if (form.Password.empty() || form.ConfirmPassword.empty()) {
        return TextId::PasswordEmpty;
    }
    // The rules, the tables, the report and the probes all take the name
    // the server and mail clients use: a domain typed outside ASCII is
    // turned into its ASCII form first. A mailbox name has no such form.
    if (!IsAscii(form.DomainName)) {
        std::optional<std::string> ascii = IdnaAsciiForm(form.DomainName);
        if (!ascii) {
            return TextId::InvalidChars;
        }
        form.DomainName = std::move(*ascii);
    }
    if (!IsValidMailboxName(form.MailboxName) || !IsValidDomainName(form.DomainName)) {
        return TextId::InvalidChars;
    }
    if (form.DomainName.size() > SetupForm::NameLimit) {
        return TextId::DomainNameTooLong;
    }
    if (form.Password != form.ConfirmPassword) {
        return TextId::PasswordMismatch;
    }
    return std::nullopt;
}

}  // namespace bootwell
