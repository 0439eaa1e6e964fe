#pragma once

#include "net/HostResolver.h"
#include "probe/ProbeResult.h"
#include "probe/SocketWait.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

struct sockaddr_in;

namespace bootwell {

// Does the server's service at this address answer, and for the two mail
// services, is it this mail server? When not, the result says why. Probe
// may be called from several threads at once.
class ServiceProbe {
public:
    static constexpr std::string_view Banner = "Bellwick Server";
    static constexpr int DefaultTimeoutSeconds = 120;

    // The first IPv4 address of a host name, in network byte order.
    using Resolver = Ipv4Resolver;
    static Resolver SystemResolver();

    explicit ServiceProbe(int timeoutSeconds = DefaultTimeoutSeconds, Resolver resolver = SystemResolver());

    // Never throws; the socket is closed on every path. Ends within the
    // time-out as a whole: connect, handshake, greeting and goodbye.
    ProbeResult Probe(std::string_view serviceName, std::string_view host, int port, bool ssl) const;

    int TimeoutSeconds() const { return timeoutSeconds_; }

private:
    // One connection: connect, and for the mail services the greeting and
    // the goodbye.
    ProbeResult Converse(std::string_view serviceName, const sockaddr_in& address, bool ssl,
                         SocketClock::time_point deadline) const;

    int timeoutSeconds_;
    Resolver resolver_;
};

}  // namespace bootwell
