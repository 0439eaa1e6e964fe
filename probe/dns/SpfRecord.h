#pragma once

#include "net/IpAddress.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// One SPF record read as RFC 7208 writes it: its directives in order and
// its redirect. Macros are recognised, not expanded: a term that holds one
// cannot be evaluated from here.
struct SpfRecord {
    enum class Qualifier { Pass, Fail, SoftFail, Neutral };
    enum class Mechanism { All, Include, A, Mx, Ptr, Ip4, Ip6, Exists };

    struct Directive {
        Qualifier Result = Qualifier::Pass;
        Mechanism Kind = Mechanism::All;
        // The target domain of include, a, mx, ptr and exists; "" for a, mx
        // and ptr without one, which mean the domain being checked.
        std::string Domain;
        bool DomainHasMacro = false;
        // ip4 and ip6: the network. a and mx: the prefix lengths apply to
        // the addresses found.
        IpAddress Network;
        int V4Prefix = IpAddress::V4Bits;
        int V6Prefix = IpAddress::V6Bits;
        // As the record writes it.
        std::string Text;
        // Whether it makes a DNS look-up, which the limit of ten counts.
        bool LooksUp() const;
    };

    std::vector<Directive> Directives;
    std::optional<std::string> Redirect;
    bool RedirectHasMacro = false;

    // "v=spf1" (in any letter case) alone or before a space: RFC 7208
    // discards every other TXT record of the name.
    static bool IsSpf(std::string_view text);
    // The terms of a record, the version first, as spaces separate them.
    static std::vector<std::string> Terms(std::string_view text);
    // name=value: a modifier (redirect=, exp=, ...), not a directive.
    static bool IsModifier(std::string_view term);

    struct Parsed;
    static Parsed Parse(std::string_view text);
};

struct SpfRecord::Parsed {
    std::optional<SpfRecord> Record;
    // When Record is empty: the term that is not valid, or the modifier
    // given twice.
    std::string BadTerm;
    bool Duplicate = false;
};

}  // namespace bootwell
