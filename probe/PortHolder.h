#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bootwell {

// A local process that listens on a TCP port.
struct PortHolder {
    std::string Name;  // as the system names the process, unfiltered
    long Pid = 0;

    bool operator==(const PortHolder&) const = default;
};

// The process that listens on the TCP port on any local address, where the
// platform lets us see it (Linux: /proc; Windows: the TCP table). Nothing
// when nobody listens there or the listener's owner is hidden from us.
std::optional<PortHolder> FindPortHolder(uint16_t port);

}  // namespace bootwell
