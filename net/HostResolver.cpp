#include "net/HostResolver.h"

#include "SocketApi.h"

#include <array>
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

std::optional<uint32_t> ParseDottedIpv4(std::string_view text)
{
    in_addr address{};
    if (inet_pton(AF_INET, std::string(text).c_str(), &address) != 1) {
        return std::nullopt;
    }
    return address.s_addr;
}

std::string DottedIpv4(uint32_t address)
{
    in_addr value{};
    value.s_addr = address;
    std::array<char, INET_ADDRSTRLEN> text{};
    if (inet_ntop(AF_INET, &value, text.data(), text.size()) == nullptr) {
        return "0.0.0.0";
    }
    return text.data();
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
