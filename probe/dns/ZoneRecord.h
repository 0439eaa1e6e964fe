#pragma once

#include <string>
#include <string_view>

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
    // A name as the zone file's data: with its final dot.
    static std::string AbsoluteName(std::string_view name);
};

// One step of what to publish.
struct PublishStep {
    enum class Kind {
        Add,                 // the record to add
        Remove,              // a record to remove before the one after it is added
        AskProvider,         // a reverse name, which only whoever runs the address can publish
        NeedsPublicAddress,  // an address record for the public address, which cannot be known from here
    };
    Kind Step = Kind::Add;
    ZoneRecord Record;  // NeedsPublicAddress: name and type only
};

// Text from an answer, made fit to show on one line: '"' and '\' escaped
// and every byte that is not printable ASCII as \DDD, as a zone file
// writes it, so that nothing is hidden and nothing can break the report.
std::string EscapedText(std::string_view text);

}  // namespace bootwell
