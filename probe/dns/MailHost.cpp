#include "probe/dns/MailHost.h"

#include "domain/DomainName.h"
#include "probe/dns/DnsName.h"

#include <algorithm>
#include <array>

namespace bootwell {

namespace {

// The names of the domain tried for the mail host, in turn: the usual one,
// then the ones a reader takes for a mail host as readily.
constexpr std::array<std::string_view, 3> HostLabels{"mail", "mx", "smtp"};

bool Exchange(const MxFinding& mx, std::string_view name)
{
    return std::any_of(mx.Exchanges.begin(), mx.Exchanges.end(),
                       [&](const MxExchange& exchange) { return exchange.Name == name; });
}

// Whether the steps may set the name's addresses without taking them from
// something else. A name that got no answer may hold anything.
bool Free(const NameAddresses& holds, const ThisMachine& machine)
{
    return !holds.NoAnswer && holds.CanonicalName.empty() &&
           std::all_of(holds.Addresses.begin(), holds.Addresses.end(),
                       [&](const IpAddress& address) { return machine.Holds(address); });
}

}  // namespace

std::optional<MailHost> MailHost::Choose(std::string_view domain, const ThisMachine& machine, const MxFinding& mx,
                                         AnswerBook& book)
{
    MailHost host;
    if (IsFullHostName(machine.HostName)) {
        host.Name = FoldedDnsName(machine.HostName);
        return host;
    }
    const std::string folded = FoldedDnsName(domain);
    const auto candidate = [&](std::string_view label) { return std::string(label) + "." + folded; };
    if (mx.Judged != Verdict::Missing && mx.Judged != Verdict::Wrong) {
        host.Name = candidate(HostLabels.front());
        return host;
    }
    // Mail already comes here through an exchange: its name stays.
    const auto here = std::find_if(mx.Exchanges.begin(), mx.Exchanges.end(), [](const MxExchange& exchange) {
        return exchange.Where == Destination::ThisMachine && !exchange.IsAddress;
    });
    if (here != mx.Exchanges.end()) {
        host.Name = here->Name;
        return host;
    }
    for (const std::string_view label : HostLabels) {
        const std::string name = candidate(label);
        auto holds = NameAddresses::LookUp(name, book);
        if (!holds) {
            return std::nullopt;
        }
        if (Exchange(mx, name) || Free(*holds, machine)) {
            host.Name = name;
            host.Holds = std::move(*holds);
            return host;
        }
        host.Taken.push_back(name);
    }
    return host;
}

}  // namespace bootwell
