/*
 * Parses the text of a v=spf1 record into its directives and its redirect target, following the
 * SPF grammar. Parse splits the text at spaces and takes a term as a modifier when a valid name
 * comes before '='. It hands every other term to ParseDirective, which reads the qualifier and
 * mechanism name and lets ParseArgument check what follows. Domain arguments must be macro-strings
 * and, when they hold no macro, names that can be asked for. Networks and prefix lengths are read
 * into the directive's fields. The first term that fails stops parsing and is left in BadTerm,
 * with Duplicate set when redirect or exp appears twice.
 */
#include "probe/dns/SpfRecord.h"

#include "domain/DomainName.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <array>

namespace bootwell {

namespace {

constexpr std::string_view Version = "v=spf1";
// The letters a %{...} macro may begin with, compared after case folding, and the delimiters that
// may come before its closing brace.
constexpr std::string_view MacroLetters = "slodiphcrtv";
constexpr std::string_view MacroDelimiters = ".-+,/_=";
// At most three digits, so a prefix stays at or below 999 before ParsePrefix compares it with the
// family's limit.
constexpr std::size_t MaxPrefixDigits = 3;

using Directive = SpfRecord::Directive;
using Mechanism = SpfRecord::Mechanism;
using Qualifier = SpfRecord::Qualifier;

struct MechanismName {
    std::string_view Name;
    Mechanism Kind;
};

// ParseDirective matches these names ignoring case; a name not listed makes the whole record fail
// to parse.
constexpr std::array<MechanismName, 8> Mechanisms{{{"all", Mechanism::All},
                                                   {"include", Mechanism::Include},
                                                   {"a", Mechanism::A},
                                                   {"mx", Mechanism::Mx},
                                                   {"ptr", Mechanism::Ptr},
                                                   {"ip4", Mechanism::Ip4},
                                                   {"ip6", Mechanism::Ip6},
                                                   {"exists", Mechanism::Exists}}};

// name = ALPHA *( ALPHA / DIGIT / "-" / "_" / "." )
bool IsModifierName(std::string_view name)
{
    return !name.empty() && IsAsciiLetter(name.front()) && std::all_of(name.begin(), name.end(), [](char c) {
        return IsAsciiLetterOrDigit(c) || c == '-' || c == '_' || c == '.';
    });
}

// macro-string: visible characters, each '%' starting "%%", "%_", "%-" or
// "%{" letter *DIGIT ["r"] *delimiter "}". Sets hasMacro when one is there.
bool IsMacroString(std::string_view text, bool& hasMacro)
{
    // Example: in "%{d2r}.x" the '%' is followed by '{', the letter d, the digit 2 and r, then '}'
    // is found and scanning resumes after it. "%x" and a trailing '%' fail.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '!' || c > '~') {
            return false;
        }
        if (c != '%') {
            continue;
        }
        // Even an escape such as "%%" marks the string as having a macro.
        hasMacro = true;
        if (i + 1 >= text.size()) {
            return false;
        }
        const char next = text[++i];
        if (next == '%' || next == '_' || next == '-') {
            continue;
        }
        if (next != '{' || i + 1 >= text.size() ||
            MacroLetters.find(FoldAsciiCase(text[i + 1])) == std::string_view::npos) {
            return false;
        }
        i += 2;
        while (i < text.size() && IsAsciiDigit(text[i])) {
            ++i;
        }
        if (i < text.size() && FoldAsciiCase(text[i]) == 'r') {
            ++i;
        }
        while (i < text.size() && MacroDelimiters.find(text[i]) != std::string_view::npos) {
            ++i;
        }
        if (i >= text.size() || text[i] != '}') {
            return false;
        }
    }
    return true;
}

// toplabel: letters, digits and '-', beginning and ending with a letter or
// digit, not digits alone.
bool IsTopLabel(std::string_view label)
{
    return !label.empty() && IsAsciiLetterOrDigit(label.front()) && IsAsciiLetterOrDigit(label.back()) &&
           std::all_of(label.begin(), label.end(), [](char c) { return IsAsciiLetterOrDigit(c) || c == '-'; }) &&
           std::any_of(label.begin(), label.end(), [](char c) { return !IsAsciiDigit(c); });
}

// A target domain (the name a term points at): a macro-string that ends in "." toplabel ["."] or in a
// macro. One without a macro must also be a name that can be asked for.
bool IsTargetDomain(std::string_view domain, bool& hasMacro)
{
    hasMacro = false;
    if (domain.empty() || !IsMacroString(domain, hasMacro)) {
        return false;
    }
    // A target with a macro is accepted as written, since what it expands to is unknown here.
    if (hasMacro) {
        return true;
    }
    std::string_view name = domain;
    // One trailing dot is allowed. The last label must then be a toplabel, so "mail.example"
    // passes while "localhost" (no dot) and "host.123" fail.
    if (name.back() == '.') {
        name.remove_suffix(1);
    }
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && IsTopLabel(name.substr(dot + 1)) && IsDnsName(name);
}

std::optional<int> ParsePrefix(std::string_view digits, int most)
{
    // "0" is accepted, but "08" and "1000" are not; with most 32, 24 gives 24 and 33 gives
    // nothing.
    if (digits.empty() || digits.size() > MaxPrefixDigits || (digits.size() > 1 && digits.front() == '0') ||
        !std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value <= most ? std::optional<int>(value) : std::nullopt;
}

// Takes "/N", "//N" or "/N//N" off the end of an a or mx argument.
bool TakeDualPrefix(std::string_view& argument, Directive& directive)
{
    // Example: "example.com/24//64" gives V6Prefix 64 and then V4Prefix 24, leaving "example.com";
    // "/24" alone leaves an empty argument.
    if (const std::size_t v6 = argument.rfind("//"); v6 != std::string_view::npos) {
        const auto prefix = ParsePrefix(argument.substr(v6 + 2), IpAddress::V6Bits);
        if (!prefix) {
            return false;
        }
        directive.V6Prefix = *prefix;
        argument = argument.substr(0, v6);
    }
    const std::size_t v4 = argument.rfind('/');
    // Only a '/' followed by a digit is a prefix; any other slash stays in the argument for the
    // domain check to judge.
    if (v4 != std::string_view::npos && v4 + 1 < argument.size() && IsAsciiDigit(argument[v4 + 1])) {
        const auto prefix = ParsePrefix(argument.substr(v4 + 1), IpAddress::V4Bits);
        if (!prefix) {
            return false;
        }
        directive.V4Prefix = *prefix;
        argument = argument.substr(0, v4);
    }
    return true;
}

bool ParseNetwork(std::string_view argument, Directive& directive)
{
    const bool v4 = directive.Kind == Mechanism::Ip4;
    const int most = v4 ? IpAddress::V4Bits : IpAddress::V6Bits;
    // Without /N the prefix is the family's full length, a single address. An address of the other
    // family, as in "ip4:::1", fails.
    int prefix = most;
    if (const std::size_t slash = argument.find('/'); slash != std::string_view::npos) {
        const auto parsed = ParsePrefix(argument.substr(slash + 1), most);
        if (!parsed) {
            return false;
        }
        prefix = *parsed;
        argument = argument.substr(0, slash);
    }
    const auto network = IpAddress::Parse(argument);
    if (!network || (network->Kind() == IpAddress::Family::V4) != v4) {
        return false;
    }
    directive.Network = *network;
    (v4 ? directive.V4Prefix : directive.V6Prefix) = prefix;
    return true;
}

// The mechanism's argument after its name: ":" target domain, a prefix, a
// network, or nothing, as the mechanism takes.
bool ParseArgument(std::string_view rest, Directive& directive)
{
    // A leading ':' is dropped first. all accepts nothing after its name, and ip4 and ip6 need the
    // colon.
    const bool colon = !rest.empty() && rest.front() == ':';
    std::string_view argument = colon ? rest.substr(1) : rest;
    switch (directive.Kind) {
    case Mechanism::All:
        return rest.empty();
    case Mechanism::Ip4:
    case Mechanism::Ip6:
        return colon && ParseNetwork(argument, directive);
    case Mechanism::Include:
    case Mechanism::Exists:
        if (!colon) {
            return false;
        }
        break;
    // a and mx shed their prefixes first and then, like ptr, take either nothing or a ':' with a
    // target domain; "a:" with nothing after it fails the domain check.
    case Mechanism::A:
    case Mechanism::Mx:
        if (!TakeDualPrefix(argument, directive)) {
            return false;
        }
        [[fallthrough]];
    case Mechanism::Ptr:
        if (!colon) {
            return argument.empty();
        }
        break;
    }
    if (!IsTargetDomain(argument, directive.DomainHasMacro)) {
        return false;
    }
    // An empty Domain means the term names no domain, which the SPF evaluation reads as the
    // record's own.
    directive.Domain = argument;
    return true;
}

std::optional<Directive> ParseDirective(std::string_view term)
{
    Directive directive;
    directive.Text = term;
    constexpr std::string_view Qualifiers = "+-~?";
    // Without a qualifier, Result keeps the Directive's default.
    if (!term.empty() && Qualifiers.find(term.front()) != std::string_view::npos) {
        constexpr std::array<Qualifier, 4> InOrder{Qualifier::Pass, Qualifier::Fail, Qualifier::SoftFail,
                                                   Qualifier::Neutral};
        directive.Result = InOrder[Qualifiers.find(term.front())];
        term.remove_prefix(1);
    }
    // The name ends at the first ':' or '/', so "a/24" gives the name "a" and the argument "/24";
    // the result is npos only when neither character is there.
    const std::size_t nameEnd = std::min(term.find(':'), term.find('/'));
    const std::string_view name = term.substr(0, nameEnd);
    const auto known = std::find_if(Mechanisms.begin(), Mechanisms.end(),
                                    [&](const MechanismName& m) { return EqualsIgnoringAsciiCase(m.Name, name); });
    if (known == Mechanisms.end()) {
        return std::nullopt;
    }
    directive.Kind = known->Kind;
    if (!ParseArgument(term.substr(name.size()), directive)) {
        return std::nullopt;
    }
    return directive;
}

}  // namespace

bool SpfRecord::Directive::LooksUp() const
{
    // ptr and exists count as look-ups even though the check does not evaluate them.
    return Kind == Mechanism::Include || Kind == Mechanism::A || Kind == Mechanism::Mx || Kind == Mechanism::Ptr ||
           Kind == Mechanism::Exists;
}

bool SpfRecord::IsSpf(std::string_view text)
{
    // Case is ignored, and "v=spf1" must end the text or be followed by a space, so "v=spf10" is
    // not SPF.
    return StartsWithIgnoringAsciiCase(text, Version) && (text.size() == Version.size() || text[Version.size()] == ' ');
}

std::vector<std::string> SpfRecord::Terms(std::string_view text)
{
    // Runs of spaces separate terms, so no term is ever empty.
    std::vector<std::string> terms;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        text.remove_prefix(start);
        terms.emplace_back(text.substr(0, text.find(' ')));
        text.remove_prefix(terms.back().size());
    }
    return terms;
}

bool SpfRecord::IsModifier(std::string_view term)
{
    // A term is a modifier only when a valid name comes before its '='. "a:host=x" stays a
    // mechanism because a name may not hold ':'.
    const std::size_t equals = term.find('=');
    return equals != std::string_view::npos && IsModifierName(term.substr(0, equals));
}

SpfRecord::Parsed SpfRecord::Parse(std::string_view text)
{
    Parsed parsed;
    if (!IsSpf(text)) {
        // For text that is not SPF, BadTerm is its first word.
        parsed.BadTerm = text.substr(0, text.find(' '));
        return parsed;
    }
    SpfRecord record;
    bool explanation = false;
    std::string_view rest = text.substr(Version.size());
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        rest = rest.substr(start);
        const std::string_view term = rest.substr(0, rest.find(' '));
        rest = rest.substr(term.size());
        // BadTerm is set before each term is judged, so any early return names the term that
        // failed; it is cleared once the whole text has parsed.
        parsed.BadTerm = term;
        const std::size_t equals = term.find('=');
        if (IsModifier(term)) {
            const std::string_view name = term.substr(0, equals);
            const std::string_view value = term.substr(equals + 1);
            bool hasMacro = false;
            const bool redirect = EqualsIgnoringAsciiCase(name, "redirect");
            const bool exp = EqualsIgnoringAsciiCase(name, "exp");
            // A second redirect or exp, in any letter case, is reported as Duplicate rather than
            // as a bad term.
            if ((redirect && record.Redirect) || (exp && explanation)) {
                parsed.Duplicate = true;
                return parsed;
            }
            // redirect and exp need a target domain; any other modifier only has to be a
            // macro-string and is then dropped.
            if ((redirect || exp) ? !IsTargetDomain(value, hasMacro) : !IsMacroString(value, hasMacro)) {
                return parsed;
            }
            if (redirect) {
                record.Redirect = std::string(value);
                record.RedirectHasMacro = hasMacro;
            }
            // exp is noted only to catch a duplicate; its value is not kept.
            explanation = explanation || exp;
            continue;
        }
        auto directive = ParseDirective(term);
        if (!directive) {
            return parsed;
        }
        record.Directives.push_back(std::move(*directive));
    }
    parsed.BadTerm.clear();
    parsed.Record = std::move(record);
    return parsed;
}

}  // namespace bootwell
