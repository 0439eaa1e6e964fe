#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"
#include "probe/dns/ThisMachine.h"

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// A sender whose record the other steps take away (an exchange's MX, a
// name's address) and that passed SPF before: it is to pass after them
// too, through Term: a:<the host's name>, which follows the host, or
// ip4:/ip6: where the name is to lead elsewhere.
struct SpfSender {
    IpAddress Address;
    std::string Name;
    std::string Term;

    bool operator==(const SpfSender&) const = default;
};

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
    // Senders that Record fails although they passed before, since their
    // term would pass the ten look-ups; Problem then says which term.
    std::vector<SpfSender> WouldFail;

    // What is wrong, and what is kept, comes to this record: a bad term is
    // left out (that term only); two records become one holding what each
    // allows; "+all" and "?all" become "~all"; an include or redirect back
    // to the domain itself is left out, and so are the record's own a and
    // mx terms that find nothing where they make too many void look-ups;
    // then, where this machine still does
    // not pass, its addresses (ip4:, ip6:, which cost no look-up) go before
    // the term that fails them, or after the last directive; so do the
    // terms of the senders that no longer pass, while the record stays
    // within ten look-ups. `published` holds the answers as they will be
    // once the mail records are put right; it notes what else it needs to
    // know, and nothing comes back until it is known.
    static std::optional<SpfRepair> For(const SpfFinding& spf, std::string_view domain, const ThisMachine& machine,
                                        AnswerBook& published, const std::vector<SpfSender>& senders = {});
};

}  // namespace bootwell
