#include "probe/dns/ThisMachine.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <memory>

namespace bootwell {

namespace {

struct InterfaceListFree {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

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
        if (const auto address = IpAddress::FromSocketAddress(*entry->ifa_addr); address && !machine.Holds(*address)) {
            machine.Addresses.push_back(*address);
        }
    }
    return machine;
}

}  // namespace bootwell
