#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// A record in the form a zone file takes it.
struct ZoneRecord {
    std::string Name;  // without the final dot
    std::string_view Type;
    std::string Data;  // as the zone file writes it: names with their dot, texts quoted

    // "<name>. IN <type> <data>"
    std::string Line() const;

    // A TXT record's text as the zone file's data: in quotes, in strings of
    // at most 255 bytes (a longer record is several strings, read joined),
    // '"' and '\' escaped and every byte that is not printable ASCII as \DDD.
    static std::string QuotedText(std::string_view text);
    // The same for a record's strings as they were published.
    static std::string QuotedStrings(const std::vector<std::string>& strings);
    // A name as the zone file's data: with its final dot.
    static std::string AbsoluteName(std::string_view name);
};

// A text as the strings of at most 255 bytes that a TXT record holds it in:
// one at least.
std::vector<std::string> SplitText(std::string_view text);

// Text from an answer, made fit to show on one line: '"' and '\' escaped
// and every byte that is not printable ASCII as \DDD, as a zone file
// writes it, so that nothing is hidden and nothing can break the report.
std::string EscapedText(std::string_view text);

}  // namespace bootwell
