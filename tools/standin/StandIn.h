#pragma once

#include "net/Service.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

class DnsStub;
class LoopbackServer;
class Maildrops;

// Plays the mail server's four services on loopback, at the ports an
// installation's system.cfg names, so that the wizard can be seen and
// tested end to end without the server; and DNS for the demo's domain on a
// loopback port of its own, for the wizard's --dns-server.
class StandIn {
public:
    struct ServiceInfo {
        std::string Name;
        std::string Address;
        int Port = 0;
        Service Id = Service::Smtp;
    };

    // Reads the installation's settings and starts listening. Refuses any
    // bind address but 127.0.0.1: the stand-in never listens beyond this
    // machine. On failure, error says why and nothing listens.
    static std::unique_ptr<StandIn> Start(std::string_view installDir, std::FILE* log, std::string& error);

    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // The domain the demo sets up, whose MX, SPF and DMARC the stand-in's
    // DNS serves; its mail exchange has the address 127.0.0.1.
    static constexpr std::string_view DemoDomain = "example.com";

    const std::vector<ServiceInfo>& Services() const { return services_; }
    // "127.0.0.1:<port>", as --dns-server takes it.
    std::string DnsServer() const;
    void Stop();

private:
    StandIn() = default;

    // Before the servers, which hold it, so that it outlives them.
    std::unique_ptr<Maildrops> drops_;
    std::vector<std::unique_ptr<LoopbackServer>> servers_;
    std::unique_ptr<DnsStub> dns_;
    std::vector<ServiceInfo> services_;
};

}  // namespace bootwell
