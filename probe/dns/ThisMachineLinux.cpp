#include "probe/dns/ThisMachine.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <memory>

namespace bootwell {

namespace {

struct InterfaceListFree {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

std::optional<IpAddress> AddressOf(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto& v4 = *reinterpret_cast<const sockaddr_in*>(address);
        return IpAddress::FromBytes({reinterpret_cast<const uint8_t*>(&v4.sin_addr), sizeof v4.sin_addr});
    }
    if (address->sa_family == AF_INET6) {
        const auto& v6 = *reinterpret_cast<const sockaddr_in6*>(address);
        return IpAddress::FromBytes({reinterpret_cast<const uint8_t*>(&v6.sin6_addr), sizeof v6.sin6_addr});
    }
    return std::nullopt;
}

}  // namespace

ThisMachine ThisMachine::Local(std::string hostName)
{
    ThisMachine machine;
    machine.HostName = std::move(hostName);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return machine;
    }
    const std::unique_ptr<ifaddrs, InterfaceListFree> interfaces(list);
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        if (const auto address = AddressOf(entry->ifa_addr); address && !machine.Holds(*address)) {
            machine.Addresses.push_back(*address);
        }
    }
    return machine;
}

}  // namespace bootwell
