/*
 * Lists the addresses of the interfaces that are up through getifaddrs and hands them to Of to be
 * sorted and made unique; when getifaddrs fails, the machine has no addresses.
 */
#include "probe/dns/ThisMachine.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <memory>
#include <vector>

namespace bootwell {

namespace {

struct InterfaceListFree {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

ThisMachine ThisMachine::Local(std::string hostName)
{
    std::vector<IpAddress> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return Of(std::move(hostName), {});
    }
    // Frees the list on every way out, and only after the loop that reads it.
    const std::unique_ptr<ifaddrs, InterfaceListFree> interfaces(list);
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Entries with no address or of an interface that is down are skipped, and so is any
        // address FromSocketAddress does not return.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        if (const auto address = IpAddress::FromSocketAddress(*entry->ifa_addr)) {
            addresses.push_back(*address);
        }
    }
    return Of(std::move(hostName), std::move(addresses));
}

}  // namespace bootwell
