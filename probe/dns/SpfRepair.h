#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"
#include "probe/dns/ThisMachine.h"

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// The SPF record to publish for a domain whose record is missing or wrong:
// one that keeps every sender the record allowed and lets this machine's
// addresses pass besides. Where no edit could keep every sender (more than
// ten look-ups, an include of a domain without a record, ...), none.
struct SpfRepair {
    // The record as it should be; the same as the domain's one record when
    // that needs no change.
    std::optional<std::string> Record;
    // Where Record is nothing: what must be put right by hand first.
    SpfOutcome Problem;

    // What is wrong, and what is kept, comes to this record: a bad term is
    // left out (that term only); two records become one holding what each
    // allows; "+all" and "?all" become "~all"; an include or redirect back
    // to the domain itself is left out; then, where this machine still does
    // not pass, its addresses (ip4:, ip6:, which cost no look-up) go before
    // the term that fails them, or last. `published` holds the answers as
    // they will be once the mail records are put right; it notes what else
    // it needs to know, and nothing comes back until it is known.
    static std::optional<SpfRepair> For(const SpfFinding& spf, std::string_view domain, const ThisMachine& machine,
                                        AnswerBook& published);
};

}  // namespace bootwell
