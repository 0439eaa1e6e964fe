#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// What a domain must be for mail to reach it, beyond the characters the
// server's tables take. The dialog shows one message for all of them; the
// unattended mode names the rule too.
enum class DomainRule {
    Characters,         // letters, digits, '.' and '-' in the ASCII form
    EmptyLabel,         // "example..com", a '.' first or last
    LeadingHyphen,      // "-example.com"
    TrailingHyphen,     // "exa-.com"
    LabelTooLong,       // more than 63 bytes a label in the ASCII form
    UndecodableALabel,  // "xn--zz": an ASCII label that claims an IDNA form it is not
    NoIdnaForm,         // typed outside ASCII, but with no IDNA 2008 form
    TooLong,            // more than 64 characters in the ASCII form, the record's size
};

// The rule in a few words, after the option and its value.
std::string_view DomainRuleText(DomainRule rule);

// A domain typed in UTF-8 (every face hands it over so) in the ASCII form
// that the server's tables, mail clients and the name service use, its
// IDNA form: "bücher.example" is "xn--bcher-kva.example". IDNA 2008 with
// libidn2 on both platforms, so that a name is stored alike wherever it
// was typed. Otherwise the rule the name breaks where IDNA found it.
struct IdnaForm {
    std::string Ascii;
    std::optional<DomainRule> Broken;
};
IdnaForm IdnaAsciiForm(std::string_view typed);

// The first rule that a label of the name breaks, left to right: empty,
// a character other than an ASCII letter, digit or '-' (bytes of 128 and
// above are left to IDNA), '-' first or last, more than 63 bytes (only
// for an ASCII label: a typed one is measured in its ASCII form), an
// "xn--" label that does not decode. Nothing when every label keeps them.
std::optional<DomainRule> BrokenLabelRule(std::string_view name);

}  // namespace bootwell
