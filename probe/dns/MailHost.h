#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"
#include "probe/dns/NameAddresses.h"
#include "probe/dns/ThisMachine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The name mail for the domain is to go to, where the MX is to change.
// This machine's host name when it is a full name; else a name of the
// domain that the steps may give this machine's address without taking it
// from anyone: today's exchange (moving the mail host is what the
// administrator is doing), or a name that holds nothing or only this
// machine's addresses. A name that holds another machine's address (a
// private one may be a host inside), or is an alias while no exchange,
// belongs to something else and is passed over, and so is one that got no
// answer, which may.
struct MailHost {
    // "" where every name was passed over (see Taken).
    std::string Name;
    // Name is a name of the domain whose address records the steps set;
    // what it holds now.
    std::optional<NameAddresses> Holds;
    // The domain's names passed over, in the order they were tried.
    std::vector<std::string> Taken;

    // Nothing while an answer is still to come; a host with no name to
    // look up where the MX is not to change.
    static std::optional<MailHost> Choose(std::string_view domain, const ThisMachine& machine, const MxFinding& mx,
                                          AnswerBook& book);
};

}  // namespace bootwell
