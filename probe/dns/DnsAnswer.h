#pragma once

#include "net/IpAddress.h"

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace bootwell {

// The record types the check asks for, as DNS numbers them.
enum class RecordType : uint16_t { A = 1, Ptr = 12, Mx = 15, Txt = 16, Aaaa = 28 };

// "A", "PTR", "MX", "TXT", "AAAA".
std::string_view RecordTypeName(RecordType type);

struct DnsQuestion {
    std::string Name;  // folded: lower case, no trailing dot
    RecordType Type = RecordType::A;

    static DnsQuestion For(std::string_view name, RecordType type);

    auto operator<=>(const DnsQuestion&) const = default;
};

// Why a question got no answer. An answer that the name has no such record
// is an answer; none of these is.
enum class NoAnswerReason {
    None,
    TimedOut,           // nothing came back within the deadline, retry included
    ServerFailure,      // SERVFAIL
    Refused,            // REFUSED
    NotImplemented,     // NOTIMP
    Unreadable,         // FORMERR, or an answer that could not be read
    ConnectionRefused,  // nothing listens at the server's address
    InvalidName,        // a name from an answer that cannot be asked for
    OtherName,          // records of a name the question does not lead to; detail: that name
    Truncated,          // the answer came cut short (TC), over TCP too: not a whole answer
    TcpRefused,         // cut short over UDP, and the connection refused over TCP
    TcpTimedOut,        // cut short over UDP, and no answer over TCP within the deadline
    ResolverFailed,     // the resolver itself could not start or ask; detail says why
    Count,              // counts those above, for the tables that word them
};

// Why, and in the resolver's own words where the reason alone says too little.
struct DnsFailure {
    NoAnswerReason Reason = NoAnswerReason::None;
    std::string Detail;

    bool operator==(const DnsFailure&) const = default;
};

struct MxRecord {
    uint16_t Preference = 0;
    std::string Exchange;  // "" for the root, which a null MX names

    bool operator==(const MxRecord&) const = default;
};

// What the server said to one question.
struct DnsAnswer {
    enum class Outcome {
        Records,     // the records of the question's type below
        NoSuchName,  // NXDOMAIN
        NoData,      // the name exists, without a record of that type
        NoAnswer,    // see Failure
    };

    Outcome Result = Outcome::NoAnswer;
    // A and AAAA
    std::vector<IpAddress> Addresses;
    // MX
    std::vector<MxRecord> Exchanges;
    // TXT: each record's strings joined, as SPF and DMARC read them; PTR:
    // the names.
    std::vector<std::string> Texts;
    // TXT: each record's strings as published, beside Texts; empty where
    // the answer did not say (the record is then taken as split at 255
    // bytes, as a zone file's line splits it).
    std::vector<std::vector<std::string>> Strings;
    // The name asked for is an alias (CNAME) of the first of these, which
    // may be an alias of the next, ...: the records above are the last
    // one's. Empty when the name holds its records itself.
    std::vector<std::string> Chain;
    DnsFailure Failure;

    // The name has no record of the type: NXDOMAIN or NODATA.
    bool Empty() const { return Result == Outcome::NoSuchName || Result == Outcome::NoData; }
    bool Answered() const { return Result != Outcome::NoAnswer; }
    // The name the records are at: the end of the chain.
    const std::string& Owner(const DnsQuestion& question) const { return Chain.empty() ? question.Name : Chain.back(); }
    // The strings of the i-th TXT record as published.
    std::vector<std::string> StringsOf(std::size_t i) const;

    static DnsAnswer Failed(NoAnswerReason reason, std::string detail = {});
};

}  // namespace bootwell
