#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// A DMARC record as RFC 7489 writes it: "v=DMARC1" first, then tags
// separated by ';'. Only its policy matters to the check.
struct DmarcRecord {
    // "none", "quarantine" or "reject"; "" when p is missing or none of
    // these (receivers then ignore the record).
    std::string Policy;

    // Whether the text is a DMARC record at all: other TXT records at
    // _dmarc.<domain> are discarded.
    static bool IsDmarc(std::string_view text);
    // Nothing for a text that is no DMARC record.
    static std::optional<DmarcRecord> Parse(std::string_view text);
};

}  // namespace bootwell
