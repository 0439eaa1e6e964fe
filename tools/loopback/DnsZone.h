#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The records a loopback DNS stub serves, and how it answers a query from
// them, in DNS's wire format (RFC 1035). A test's zone is small and
// trusted: records are written as a zone file shows their data.
class DnsZone {
public:
    // The record types a zone may hold, as DNS numbers them.
    enum Type : uint16_t { A = 1, Cname = 5, Ptr = 12, Mx = 15, Txt = 16, Aaaa = 28 };
    enum class Rcode : uint8_t { NoError = 0, ServerFailure = 2, NoSuchName = 3, Refused = 5 };

    struct Record {
        Record(std::string name, Type type, std::string data, std::vector<std::string> strings = {})
            : Name(std::move(name)), RecordType(type), Data(std::move(data)), Strings(std::move(strings))
        {
        }

        std::string Name;
        Type RecordType;
        // A, AAAA: the address; MX: "10 mail.example.com"; PTR, CNAME: the
        // name; TXT: the text, sent as strings of at most 255 bytes.
        std::string Data;
        // TXT: the strings to send instead, split where they are split.
        std::vector<std::string> Strings;
    };

    struct Query {
        uint16_t Id = 0;
        uint16_t Flags = 0;
        std::string Name;  // as asked, without the final dot
        uint16_t QueryType = 0;
        // The question section as it came, for the answer to repeat.
        std::string Question;
    };

    DnsZone() = default;
    explicit DnsZone(std::vector<Record> records) : records_(std::move(records)) {}

    // A query with one question; nothing for anything else.
    static std::optional<Query> ReadQuery(std::string_view message);

    // The answer from the zone: the records of the name and type, no record
    // with NOERROR when the name has others (NODATA), NXDOMAIN when it has
    // none. A name that is an alias (CNAME) is answered with its chain and
    // the records of the chain's end, as a server answers for its own zone.
    // `rcode` answers with that code and no record instead; `truncated`
    // sets TC and sends no record, as a server does whose answer does not
    // fit a datagram. The records are those of `query.Name`; the question
    // section is the query's own, whatever that name.
    std::string Answer(const Query& query, std::optional<Rcode> rcode, bool truncated) const;

    const std::vector<Record>& Records() const { return records_; }

private:
    std::vector<Record> records_;
};

}  // namespace bootwell
