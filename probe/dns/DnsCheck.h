#pragma once

#include "probe/dns/DnsFindings.h"
#include "probe/dns/DnsResolver.h"
#include "probe/dns/DnsServerAddress.h"
#include "probe/dns/ThisMachine.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace bootwell {

// DNS as the world sees the server: the domain's MX, SPF and DMARC records
// and this machine's reverse names, each with its verdict, and what to
// publish where one is missing or wrong.
struct DnsCheck {
    // The longest a check may take, however long the run's other waits.
    static constexpr std::chrono::seconds LongestWait{10};

    // Asks the resolver until every finding is complete or the deadline has
    // passed (what is still open then counts as not answered), questions
    // that do not depend on each other at once.
    static DnsFindings Run(std::string_view domain, const ThisMachine& machine, DnsResolver& resolver,
                           DnsResolver::Clock::time_point deadline);

    // The same over c-ares, asking the server given or, without one, the
    // system's configuration, for at most `within`.
    static DnsFindings Run(std::string_view domain, const ThisMachine& machine,
                           const std::optional<DnsServerAddress>& server, std::chrono::milliseconds within);

    // How long a question waits for its first answer before it is sent
    // once more (and then waits twice that), so that both tries fit well
    // within the whole check's time.
    static std::chrono::milliseconds FirstTry(std::chrono::milliseconds within);
    // How many first tries' time both tries take: a server that answers
    // nothing has had them all by then.
    static constexpr int TriesTaken = 3;
};

}  // namespace bootwell
