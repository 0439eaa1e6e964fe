#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace bootwell {

// Does the server's service at this address answer, and for the two mail
// services, is it this mail server?
class ServiceProbe {
public:
    static constexpr std::string_view Banner = "Bellwick Server";
    static constexpr int DefaultTimeoutSeconds = 120;

    // The first IPv4 address of a host name, in network byte order.
    using Resolver = std::function<std::optional<uint32_t>(std::string_view host)>;
    static Resolver SystemResolver();

    explicit ServiceProbe(int timeoutSeconds = DefaultTimeoutSeconds, Resolver resolver = SystemResolver());

    // Never throws; the socket is closed on every path.
    bool Probe(std::string_view serviceName, std::string_view host, int port, bool ssl) const;

private:
    int timeoutSeconds_;
    Resolver resolver_;
};

}  // namespace bootwell
