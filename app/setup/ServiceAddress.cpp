#include "app/setup/ServiceAddress.h"

#include "install/SystemConfig.h"

namespace bootwell {

namespace {

constexpr std::string_view AllAddresses = "0.0.0.0";

}  // namespace

ServiceAddress ServiceAddressOf(const SystemConfig& systemConfig, const ServerService& service,
                                std::string_view hostAddress)
{
    ServiceEndpoint endpoint;
    const bool read = systemConfig.ReadServiceEndpoint(service.Name, endpoint);
    std::string host = endpoint.BindAddress == AllAddresses ? std::string(hostAddress) : endpoint.BindAddress;
    const int port = endpoint.Port != 0 ? endpoint.Port : service.DefaultPort;
    return {read, std::move(host), port};
}

}  // namespace bootwell
