#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

class LoopbackServer;

// Plays the mail server's four services on loopback, at the ports an
// installation's system.cfg names, so that the wizard can be seen and
// tested end to end without the server.
class StandIn {
public:
    struct ServiceInfo {
        std::string Name;
        std::string Address;
        int Port = 0;
    };

    // Reads the installation's settings and starts listening. Refuses any
    // bind address but 127.0.0.1: the stand-in never listens beyond this
    // machine. On failure, error says why and nothing listens.
    static std::unique_ptr<StandIn> Start(std::string_view installDir, std::FILE* log, std::string& error);

    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    const std::vector<ServiceInfo>& Services() const { return services_; }
    void Stop();

private:
    StandIn() = default;

    std::vector<std::unique_ptr<LoopbackServer>> servers_;
    std::vector<ServiceInfo> services_;
};

}  // namespace bootwell
