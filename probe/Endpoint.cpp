#include "probe/Endpoint.h"

#include "net/HostResolver.h"

#include "SocketApi.h"

#include <cstdint>

namespace bootwell {

namespace {

constexpr int LowestPort = 1;
constexpr int HighestPort = 65535;

}  // namespace

std::optional<sockaddr_in> EndpointAddress(std::string_view host, int port, const Ipv4Resolver& resolver,
                                           ProbeFailure& failure)
{
    if (port < LowestPort || port > HighestPort) {
        failure = ProbeFailure::InvalidPort;
        return std::nullopt;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (const auto dotted = ParseDottedIpv4(host)) {
        address.sin_addr.s_addr = *dotted;
    } else if (const auto resolved = resolver ? resolver(host) : std::nullopt) {
        address.sin_addr.s_addr = *resolved;
    } else {
        failure = ProbeFailure::Unresolved;
        return std::nullopt;
    }
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

ProbeResult ProbeResultOf(const SocketFailure& failure)
{
    using Kind = SocketFailure::Kind;
    switch (failure.Cause) {
    case Kind::Refused:
        return ProbeResult::Failed(ProbeFailure::Refused);
    case Kind::ConnectTimedOut:
        return ProbeResult::Failed(ProbeFailure::ConnectTimedOut);
    case Kind::HandshakeTimedOut:
        return ProbeResult::Failed(ProbeFailure::HandshakeTimedOut);
    case Kind::TlsFailed:
        return ProbeResult::Failed(ProbeFailure::HandshakeFailed, failure.Detail);
    case Kind::SendTimedOut:
        return ProbeResult::Failed(ProbeFailure::GoodbyeTimedOut);
    case Kind::ReceiveTimedOut:
        return ProbeResult::Failed(ProbeFailure::GreetingTimedOut);
    case Kind::None:
    case Kind::SystemError:
        break;
    }
    return ProbeResult::Failed(ProbeFailure::SocketError, failure.Detail);
}

}  // namespace bootwell
