#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// A DMARC record as RFC 7489 writes it: "v=DMARC1" first, then tags
// separated by ';'. Its policies decide what receivers do; every other tag
// is kept as it was, so that a record put right keeps what its owner set.
struct DmarcRecord {
    struct Tag {
        std::string Name;
        std::string Value;
    };

    // Every tag after the version, blanks around names and values trimmed.
    std::vector<Tag> Tags;
    // "none", "quarantine" or "reject", from p and sp; "" when missing or
    // none of these.
    std::string Policy;
    std::string SubdomainPolicy;
    // A p or an sp that is none of the three, which makes receivers set
    // the whole record aside.
    bool BadPolicy = false;
    bool BadSubdomainPolicy = false;
    // A rua with at least one URI: reports are asked for.
    bool AsksForReports = false;
    // pct (RFC 7489 section 6.6.4): the share of failing mail the policy
    // applies to, the rest getting the next weaker one; 100 where not given
    // or not a number up to 100. DMARCbis drops it for t.
    int Percent = 100;
    // t=y (DMARCbis): the policy is tested, receivers applying the next
    // weaker one; RFC 7489 knows no t.
    bool Testing = false;

    // Whether the text is a DMARC record at all: other TXT records at
    // _dmarc.<domain> are discarded.
    static bool IsDmarc(std::string_view text);
    // Nothing for a text that is no DMARC record.
    static std::optional<DmarcRecord> Parse(std::string_view text);
    // A text that holds v=DMARC1 as a tag, but not first: receivers take it
    // for no DMARC record, though its owner meant one. The same tags with
    // the version first; nothing for any other text.
    static std::optional<std::string> VersionFirst(std::string_view text);

    // What receivers make of it (RFC 7489 section 6.6.3): its policies where
    // they are valid; where they are not, p=none when reports are asked
    // for, else nothing (the record is set aside).
    bool Valid() const { return !Policy.empty() && !BadSubdomainPolicy; }
    bool NoneForReports() const { return !Valid() && AsksForReports; }
    bool Applied() const { return Valid() || NoneForReports(); }
    std::string AppliedPolicy() const;
    std::string AppliedSubdomainPolicy() const;

    // The record with p set to the policy (in its place, or right after
    // the version), an sp that is not valid left out, every other tag as it
    // was, and a tag of another record added where this one lacks it.
    std::string WithPolicy(std::string_view policy, const std::vector<Tag>& others = {}) const;

    // The policies in rising strength: none, quarantine, reject; -1 for "".
    static int Strength(std::string_view policy);
    // The next weaker policy: none for none.
    static std::string Weaker(std::string_view policy);
};

}  // namespace bootwell
