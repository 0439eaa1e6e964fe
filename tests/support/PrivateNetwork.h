#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace bootwell::test {

// An address of this machine that is not loopback, as a client from
// outside would come from; from the range for documentation (RFC 5737),
// so that it is no one's real address.
inline constexpr std::string_view OutsideAddress = "192.0.2.2";

struct PrivateRun {
    std::string Error;  // why it could not be run; "" where it was
    std::string Said;   // what `act` returned
};

// Runs `act` in a child process in a network of its own (a new network
// namespace, which nothing else reaches), where loopback is up and holds
// OutsideAddress besides 127.0.0.1: whatever it starts and connects to
// stays there and ends with it. Linux, as root, with iproute2.
PrivateRun InPrivateNetwork(const std::function<std::string()>& act);

// Why InPrivateNetwork cannot be used here ("" where it can).
std::string PrivateNetworkMissingHere();

}  // namespace bootwell::test
