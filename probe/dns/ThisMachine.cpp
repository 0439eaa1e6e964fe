/*
 * Filters and normalises the machine's interface addresses. Of sorts the list and drops repeats
 * once, and each query selects from that list by the kind of address without changing it.
 */
#include "probe/dns/ThisMachine.h"

#include <algorithm>

namespace bootwell {

bool ThisMachine::Holds(const IpAddress& address) const
{
    return std::find(Addresses.begin(), Addresses.end(), address) != Addresses.end();
}

std::vector<IpAddress> ThisMachine::PublicAddresses() const
{
    std::vector<IpAddress> found;
    std::copy_if(Addresses.begin(), Addresses.end(), std::back_inserter(found),
                 [](const IpAddress& address) { return address.IsPublic(); });
    return found;
}

ThisMachine ThisMachine::Of(std::string hostName, std::vector<IpAddress> addresses)
{
    // std::unique only drops equal neighbours, so the sort must come first: [a, b, a] sorts to [a,
    // a, b] and then becomes [a, b].
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return ThisMachine{std::move(addresses), std::move(hostName)};
}

std::vector<IpAddress> ThisMachine::ReverseAddresses() const
{
    std::vector<IpAddress> found;
    std::copy_if(Addresses.begin(), Addresses.end(), std::back_inserter(found), [](const IpAddress& address) {
        // Besides loopback and link-local, any address that is neither public nor private is left
        // out too.
        return !address.IsLoopback() && !address.IsLinkLocal() && (address.IsPublic() || address.IsPrivate());
    });
    return found;
}

}  // namespace bootwell
