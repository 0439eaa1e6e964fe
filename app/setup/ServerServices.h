#pragma once

#include <array>
#include <string>
#include <string_view>

namespace bootwell {

class SystemConfig;

// The server's four services.
enum class Service { Smtp, Pop3, Admin, Http };

// One of the server's four services as the report names and probes it.
struct ReportedService {
    Service Id;
    std::string_view Name;  // "smtp", "pop3", "admin", "http", as the probe and JSON name it
    int DefaultPort;
    bool Ssl;
    std::string_view Label;  // as the report names it: "SMTP", ...
};

// In the order the report gives them.
inline constexpr std::array<ReportedService, 4> ReportedServices{{
    {Service::Smtp, "smtp", 25, false, "SMTP"},
    {Service::Pop3, "pop3", 110, false, "POP3"},
    {Service::Admin, "admin", 6000, true, "ADMIN"},
    {Service::Http, "http", 6080, false, "HTTP"},
}};

// The service's row of ReportedServices.
constexpr const ReportedService& ReportedServiceOf(Service service)
{
    return ReportedServices[static_cast<std::size_t>(service)];
}

// Where a service listens as system.cfg says it: its bind address, or the
// machine's own address where it listens on all of them, and its port, or
// the default one where none is set.
struct ServiceAddress {
    // False when system.cfg has no service table: then the defaults.
    bool SettingsRead = false;
    std::string Host;
    int Port = 0;
};

ServiceAddress ServiceAddressOf(const SystemConfig& systemConfig, const ReportedService& service,
                                std::string_view hostAddress);

}  // namespace bootwell
