/*
 * Checks a typed domain label by label and converts it to its IDNA 2008 ASCII form through
 * libidn2, mapping libidn2's statuses onto DomainRule. ToAscii is the only call into libidn2:
 * BrokenRuleOfLabel uses it just to test "xn--" labels, and IdnaAsciiForm uses it for the whole
 * name. DomainRuleText gives each rule the words shown after the option.
 */
#include "app/setup/DomainName.h"

#include "text/AsciiText.h"

#include <idn2.h>

#include <memory>

namespace bootwell {

namespace {

// A label's longest ASCII form, as the name service counts it.
constexpr std::size_t LabelLimit = 63;
constexpr std::string_view ALabelPrefix = "xn--";

// As the registries and today's mail clients read a name: IDNA 2008,
// with the input normalised and mapped as UTS #46 lays down, keeping
// "ß" and final sigma as the letters they are.
constexpr int IdnaFlags = IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL;

struct Converted {
    int Status = IDN2_OK;
    std::string Ascii;
};

Converted ToAscii(std::string_view text)
{
    // libidn2 takes a NUL-terminated string, which a string_view need not be.
    const std::string terminated(text);
    char* ascii = nullptr;
    const int status = idn2_to_ascii_8z(terminated.c_str(), &ascii, IdnaFlags);
    // The buffer libidn2 allocated is freed on every return, and ascii is copied into the result
    // before that happens.
    const std::unique_ptr<char, decltype(&idn2_free)> owned(ascii, &idn2_free);
    if (status != IDN2_OK || ascii == nullptr) {
        // A success status with no buffer is reported as IDN2_MALLOC, so a caller never gets OK
        // with an empty form.
        return {status == IDN2_OK ? IDN2_MALLOC : status, {}};
    }
    return {IDN2_OK, ascii};
}

// Bytes of 0x80 and above pass, so that UTF-8 letters are left for IDNA to judge.
bool IsLabelCharacter(char c) { return IsAsciiLetterOrDigit(c) || c == '-' || static_cast<unsigned char>(c) >= 0x80; }

// The checks run in a fixed order and the first broken rule wins: "-" alone is LeadingHyphen, and
// "a_-" is Characters.
std::optional<DomainRule> BrokenRuleOfLabel(std::string_view label)
{
    if (label.empty()) {
        return DomainRule::EmptyLabel;
    }
    for (const char c : label) {
        if (!IsLabelCharacter(c)) {
            return DomainRule::Characters;
        }
    }
    if (label.front() == '-') {
        return DomainRule::LeadingHyphen;
    }
    if (label.back() == '-') {
        return DomainRule::TrailingHyphen;
    }
    // A label with UTF-8 bytes is not measured here, since its length counts only in ASCII form;
    // IdnaAsciiForm reports that as LabelTooLong.
    if (IsAscii(label) && label.size() > LabelLimit) {
        return DomainRule::LabelTooLong;
    }
    // libidn2 decodes an A-label and checks that it is the form of a
    // label IDNA allows.
    if (StartsWithIgnoringAsciiCase(label, ALabelPrefix) && ToAscii(label).Status != IDN2_OK) {
        return DomainRule::UndecodableALabel;
    }
    return std::nullopt;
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

IdnaForm IdnaAsciiForm(std::string_view typed)
{
    Converted converted = ToAscii(typed);
    switch (converted.Status) {
    case IDN2_OK:
        return {std::move(converted.Ascii), std::nullopt};
    // Both a label that is too long and Punycode output that is too large come out as
    // LabelTooLong.
    case IDN2_TOO_BIG_LABEL:
    case IDN2_PUNYCODE_BIG_OUTPUT:
        return {{}, DomainRule::LabelTooLong};
    case IDN2_TOO_BIG_DOMAIN:
        return {{}, DomainRule::TooLong};
    // Any other libidn2 status, such as a disallowed code point, is reported as having no IDNA
    // form.
    default:
        return {{}, DomainRule::NoIdnaForm};
    }
}

// The text after the last '.' is a label too, so "a." ends with an empty label and gives
// EmptyLabel, and "" is one empty label. For "ab..c", "ab" passes and the empty label between the
// dots gives EmptyLabel.
std::optional<DomainRule> BrokenLabelRule(std::string_view name)
{
    while (true) {
        const std::size_t dot = name.find('.');
        if (const std::optional<DomainRule> broken = BrokenRuleOfLabel(name.substr(0, dot))) {
            return broken;
        }
        if (dot == std::string_view::npos) {
            return std::nullopt;
        }
        name.remove_prefix(dot + 1);
    }
}

}  // namespace bootwell
