#include "net/HostResolver.h"

#include "SocketApi.h"
#include "net/IpAddress.h"

#include <array>
#include <cstring>
#include <memory>

namespace bootwell {

namespace {

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

std::optional<uint32_t> ResolveIpv4(std::string_view host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<addrinfo, AddressListDeleter> answer(found);
    for (const addrinfo* entry = answer.get(); entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            return reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        }
    }
    return std::nullopt;
}

// Read and written by IpAddress, so that both platforms take the same
// texts: the address's bytes are in network order as they stand.
std::optional<uint32_t> ParseDottedIpv4(std::string_view text)
{
    const std::optional<IpAddress> address = IpAddress::Parse(text);
    if (!address || address->Kind() != IpAddress::Family::V4) {
        return std::nullopt;
    }
    uint32_t value = 0;
    std::memcpy(&value, address->Bytes().data(), sizeof value);
    return value;
}

std::string DottedIpv4(uint32_t address)
{
    std::array<uint8_t, sizeof address> bytes{};
    std::memcpy(bytes.data(), &address, sizeof address);
    return IpAddress::FromBytes(bytes)->Text();
}

std::optional<std::string> LocalHostName()
{
    std::array<char, 256> name{};
    if (gethostname(name.data(), static_cast<int>(name.size() - 1)) != 0) {
        return std::nullopt;
    }
    return std::string(name.data());
}

}  // namespace bootwell
