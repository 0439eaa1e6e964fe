#pragma once

#include "net/HostResolver.h"
#include "probe/ProbeResult.h"
#include "probe/SocketFailure.h"

#include <optional>
#include <string_view>

struct sockaddr_in;

namespace bootwell {

// Where a service listens, as the socket connects to it: nothing, with the
// reason in `failure`, for a port outside 1 to 65535 (another port would be
// reached through its low bits) or a host that is neither a dotted address
// nor a name that resolves.
std::optional<sockaddr_in> EndpointAddress(std::string_view host, int port, const Ipv4Resolver& resolver,
                                           ProbeFailure& failure);

// What a failed step of the client socket means for whoever asked the
// service.
ProbeResult ProbeResultOf(const SocketFailure& failure);

}  // namespace bootwell
