/*
 * Lists the unicast addresses of adapters whose operational status is up, through
 * GetAdaptersAddresses, and hands them to Of to be sorted and made unique. AdapterList fetches the
 * raw buffer, retrying with the size the call reports. Local then walks the adapters linked inside
 * that buffer, so the buffer must live until the walk ends.
 */
#include "probe/dns/ThisMachine.h"

// winsock2.h must come before windows.h, and iphlpapi.h after both.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <vector>

namespace bootwell {

namespace {

// Anycast, multicast and DNS server addresses are not asked for, so the walk reads only unicast
// lists.
constexpr ULONG Flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
constexpr ULONG FirstGuess = 16 * 1024;

// The adapters' list; empty when it cannot be had. It may grow between
// asking its size and fetching it.
std::vector<char> AdapterList()
{
    ULONG size = FirstGuess;
    std::vector<char> list;
    // Up to three tries: on ERROR_BUFFER_OVERFLOW the call writes the size it needs into size, and
    // the next try allocates that much; any other error, or a third overflow, gives an empty list.
    for (int attempt = 0; attempt < 3; ++attempt) {
        list.assign(size, 0);
        const ULONG result = GetAdaptersAddresses(AF_UNSPEC, Flags, nullptr,
                                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(list.data()), &size);
        if (result == NO_ERROR) {
            return list;
        }
        if (result != ERROR_BUFFER_OVERFLOW) {
            break;
        }
    }
    return {};
}

}  // namespace

ThisMachine ThisMachine::Local(std::string hostName)
{
    std::vector<IpAddress> addresses;
    std::vector<char> list = AdapterList();
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(list.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) {
            continue;
        }
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            if (const auto address = IpAddress::FromSocketAddress(*unicast->Address.lpSockaddr)) {
                addresses.push_back(*address);
            }
        }
    }
    return Of(std::move(hostName), std::move(addresses));
}

}  // namespace bootwell
