#pragma once

#include "net/IpAddress.h"

#include <string>
#include <vector>

namespace bootwell {

// What "this machine" is to the check: the addresses of its interfaces and
// its host name. A parameter of the check, so that every verdict can be
// tested on any machine.
struct ThisMachine {
    std::vector<IpAddress> Addresses;
    std::string HostName;

    bool Holds(const IpAddress& address) const;
    // The world reaches the machine at one of these; with none, it sits
    // behind a router that translates, and its public address cannot be
    // known from here.
    std::vector<IpAddress> PublicAddresses() const;
    // The addresses whose reverse names matter: neither loopback nor
    // link-local.
    std::vector<IpAddress> ReverseAddresses() const;

    // The machine as its interfaces that are up show it, with the host name
    // the installation context has.
    static ThisMachine Local(std::string hostName);
    // Each address once, sorted (IPv4 first, then by their bytes): both
    // platforms list their interfaces in orders of their own, and the report
    // must not differ by the platform it was made on.
    static ThisMachine Of(std::string hostName, std::vector<IpAddress> addresses);
};

}  // namespace bootwell
