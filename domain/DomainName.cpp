#include "domain/DomainName.h"

#include "domain/Idna.h"
#include "text/AsciiText.h"

namespace bootwell {

namespace {

constexpr std::string_view ALabelPrefix = "xn--";

// What a label of each syntax may hold, and where. Bytes of 128 and above
// in a mail domain are left to IDNA.
bool IsTypedLabelByte(char c) { return IsAsciiLetterOrDigit(c) || c == '-' || static_cast<unsigned char>(c) >= 0x80; }
bool IsDnsLabelByte(char c) { return IsAsciiLetterOrDigit(c) || c == '-' || c == '_'; }
bool IsAliasLabelByte(char c) { return IsDnsLabelByte(c) || c == '/'; }

struct Syntax {
    bool (*LabelByte)(char);
    // A mail domain's labels neither begin nor end with '-', and claim an
    // IDNA form only where they have one.
    bool MailRules;
};

Syntax SyntaxOf(NameSyntax syntax)
{
    switch (syntax) {
    case NameSyntax::MailDomain:
        return {IsTypedLabelByte, true};
    case NameSyntax::DnsName:
        return {IsDnsLabelByte, false};
    case NameSyntax::AliasTarget:
        return {IsAliasLabelByte, false};
    }
    return {IsDnsLabelByte, false};
}

// The first rule a label breaks: empty, a character it may not hold, '-'
// first or last, more than 63 bytes (only for an ASCII label: a typed one
// is measured in its ASCII form), an "xn--" label that does not decode.
std::optional<DomainRule> BrokenRuleOfLabel(std::string_view label, const Syntax& syntax)
{
    if (label.empty()) {
        return DomainRule::EmptyLabel;
    }
    for (const char c : label) {
        if (!syntax.LabelByte(c)) {
            return DomainRule::Characters;
        }
    }
    if (syntax.MailRules && label.front() == '-') {
        return DomainRule::LeadingHyphen;
    }
    if (syntax.MailRules && label.back() == '-') {
        return DomainRule::TrailingHyphen;
    }
    if (IsAscii(label) && label.size() > DomainName::LabelLimit) {
        return DomainRule::LabelTooLong;
    }
    // libidn2 decodes an A-label and checks that it is the form of a
    // label IDNA allows.
    if (syntax.MailRules && StartsWithIgnoringAsciiCase(label, ALabelPrefix) &&
        Idna::ToAscii(label).Problem != Idna::Converted::Fault::None) {
        return DomainRule::UndecodableALabel;
    }
    return std::nullopt;
}

// The first rule that a label of the name breaks, left to right.
std::optional<DomainRule> BrokenLabelRule(std::string_view name, const Syntax& syntax)
{
    while (true) {
        const std::size_t dot = name.find('.');
        if (const std::optional<DomainRule> broken = BrokenRuleOfLabel(name.substr(0, dot), syntax)) {
            return broken;
        }
        if (dot == std::string_view::npos) {
            return std::nullopt;
        }
        name.remove_prefix(dot + 1);
    }
}

std::string_view WithoutTrailingDot(std::string_view name)
{
    if (!name.empty() && name.back() == '.') {
        name.remove_suffix(1);
    }
    return name;
}

bool IsNameOf(std::string_view name, NameSyntax syntax)
{
    name = WithoutTrailingDot(name);
    return !name.empty() && name.size() <= DomainName::DnsNameLimit && !BrokenLabelRule(name, SyntaxOf(syntax));
}

DomainRule RuleOf(Idna::Converted::Fault fault)
{
    switch (fault) {
    case Idna::Converted::Fault::LabelTooLong:
        return DomainRule::LabelTooLong;
    case Idna::Converted::Fault::NameTooLong:
        return DomainRule::TooLong;
    case Idna::Converted::Fault::None:
    case Idna::Converted::Fault::Refused:
        break;
    }
    return DomainRule::NoIdnaForm;
}

// The ASCII form that IDNA made of a typed name, which may hold what the
// typed name did not.
std::optional<DomainRule> BrokenAsciiRule(std::string_view ascii)
{
    for (const char c : ascii) {
        if (!IsAsciiLetterOrDigit(c) && c != '.' && c != '-') {
            return DomainRule::Characters;
        }
    }
    const auto isEdge = [](char c) { return c == '.' || c == '-'; };
    if (!ascii.empty() && (isEdge(ascii.front()) || isEdge(ascii.back()))) {
        return DomainRule::Characters;
    }
    return BrokenLabelRule(ascii, SyntaxOf(NameSyntax::MailDomain));
}

}  // namespace

std::string_view DomainRuleText(DomainRule rule)
{
    switch (rule) {
    case DomainRule::Characters:
        return "only letters, digits, '.' and '-' may be used";
    case DomainRule::EmptyLabel:
        return "a label may not be empty (no '.' first, last or twice in a row)";
    case DomainRule::LeadingHyphen:
        return "a label may not begin with '-'";
    case DomainRule::TrailingHyphen:
        return "a label may not end with '-'";
    case DomainRule::LabelTooLong:
        return "a label may not be longer than 63 bytes in its ASCII form";
    case DomainRule::UndecodableALabel:
        return "a label that begins with 'xn--' must be the ASCII form of an IDNA name";
    case DomainRule::NoIdnaForm:
        return "the name has no ASCII form under IDNA 2008";
    case DomainRule::TooLong:
        return "the name may not be longer than 64 characters in its ASCII form";
    }
    return {};
}

std::variant<DomainName, DomainRule> DomainName::FromTyped(std::string_view typed)
{
    std::string name = LowerAscii(typed);
    if (const std::optional<DomainRule> broken = BrokenLabelRule(name, SyntaxOf(NameSyntax::MailDomain))) {
        return *broken;
    }
    if (!IsAscii(name)) {
        Idna::Converted converted = Idna::ToAscii(name);
        if (converted.Problem != Idna::Converted::Fault::None) {
            return RuleOf(converted.Problem);
        }
        if (const std::optional<DomainRule> broken = BrokenAsciiRule(converted.Text)) {
            return *broken;
        }
        name = std::move(converted.Text);
    }
    if (name.size() > MailDomainLimit) {
        return DomainRule::TooLong;
    }
    return DomainName(std::move(name));
}

std::optional<DomainName> DomainName::FromDns(std::string_view name, NameSyntax syntax)
{
    if (syntax == NameSyntax::MailDomain) {
        const std::variant<DomainName, DomainRule> typed = FromTyped(name);
        return std::holds_alternative<DomainName>(typed) ? std::optional(std::get<DomainName>(typed)) : std::nullopt;
    }
    if (!IsNameOf(name, syntax)) {
        return std::nullopt;
    }
    return DomainName(FoldedDnsName(name));
}

std::string DomainName::Display() const
{
    Idna::Converted converted = Idna::ToUnicode(ascii_);
    return converted.Problem == Idna::Converted::Fault::None ? std::move(converted.Text) : ascii_;
}

std::string FoldedDnsName(std::string_view name) { return LowerAscii(WithoutTrailingDot(name)); }

bool IsDnsName(std::string_view name) { return IsNameOf(name, NameSyntax::DnsName); }

bool IsAliasTarget(std::string_view name) { return IsNameOf(name, NameSyntax::AliasTarget); }

}  // namespace bootwell
