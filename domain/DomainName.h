#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

// The names a DomainName is made of. A mail domain is what an
// administrator types for the server to take mail for, and the rules above
// hold for it. DNS asks for, and answers with, names that no one would
// type as a mail domain and that are no less names for it, so a DNS name
// takes more: '_' (for "_dmarc" and the names SPF records point at), '-'
// at either end of a label, one trailing dot, and 253 bytes in all; it is
// ASCII already, and an "xn--" label is not held to IDNA. An alias target
// (where a CNAME leads) takes '/' besides, as in the names RFC 2317
// delegates parts of a reverse zone under ("0/25.2.0.192.in-addr.arpa").
enum class NameSyntax { MailDomain, DnsName, AliasTarget };

// A domain name in its ASCII form: IDNA A-labels, ASCII letters in lower
// case, no trailing dot; as the server's tables, mail clients and DNS take
// it, and as DNS compares names. Made only by checking text against one of
// the syntaxes above.
class DomainName {
public:
    // The server's domain record holds 64 bytes (app/setup/SetupForm.h
    // proves it against the record, which this layer does not see).
    static constexpr std::size_t MailDomainLimit = 64;
    static constexpr std::size_t DnsNameLimit = 253;
    static constexpr std::size_t LabelLimit = 63;

    // A mail domain as typed, in UTF-8 (every face hands it over so):
    // typed outside ASCII, it takes its IDNA 2008 form ("bücher.example" is
    // "xn--bcher-kva.example"). Otherwise the first rule it breaks: the
    // labels are looked at as typed first, so that the rule named is the
    // one the administrator broke, not IDNA's rewording of it, and in the
    // ASCII form after, where IDNA may have mapped a character to a '.' or
    // a '-'.
    static std::variant<DomainName, DomainRule> FromTyped(std::string_view typed);
    // A name DNS is asked for or answers with, in the given syntax
    // (MailDomain holds it to FromTyped's rules); nothing when it is not
    // one.
    static std::optional<DomainName> FromDns(std::string_view name, NameSyntax syntax = NameSyntax::DnsName);

    const std::string& Ascii() const { return ascii_; }
    // As a person reads it: A-labels decoded ("bücher.example"), in UTF-8;
    // the ASCII form where one does not decode.
    std::string Display() const;

    bool operator==(const DomainName&) const = default;

private:
    explicit DomainName(std::string ascii) : ascii_(std::move(ascii)) {}

    std::string ascii_;
};

// A name as DNS compares it, whether or not it is one: ASCII case folded,
// and "example.com." is "example.com".
std::string FoldedDnsName(std::string_view name);

// Whether the text is a name in that DNS syntax.
bool IsDnsName(std::string_view name);
bool IsAliasTarget(std::string_view name);

}  // namespace bootwell
