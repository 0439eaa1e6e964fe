#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"
#include "probe/dns/ThisMachine.h"

#include <optional>
#include <string_view>
#include <vector>

namespace bootwell {

// A name's A and AAAA records, asked for at once.
struct NameAddresses {
    std::vector<IpAddress> Addresses;  // A, then AAAA
    // The name is an alias (CNAME) of this one, which holds the addresses.
    std::string CanonicalName;
    // Neither question was answered: then Addresses says nothing.
    bool NoAnswer = false;
    DnsFailure Failure;

    // Nothing while an answer is still to come.
    static std::optional<NameAddresses> LookUp(std::string_view name, AnswerBook& book);

    // Where the addresses lead, seen from this machine. A name with no
    // address found while one of its questions went unanswered is no
    // answer, never "no address". An address the world cannot reach makes
    // the name unreachable, this machine's included: senders try it.
    Destination Where(const ThisMachine& machine) const;
};

}  // namespace bootwell
