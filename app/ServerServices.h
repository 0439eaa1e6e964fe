#pragma once

#include <array>
#include <string>
#include <string_view>

namespace bootwell {

class SystemConfig;

// One of the server's four services as the report names and probes it.
struct ReportedService {
    std::string_view Name;  // "smtp", "pop3", "admin", "http"
    int DefaultPort;
    bool Ssl;
    std::string_view Label;  // as the report names it: "SMTP", ...
};

// In the order the report gives them.
inline constexpr std::array<ReportedService, 4> ReportedServices{{
    {"smtp", 25, false, "SMTP"},
    {"pop3", 110, false, "POP3"},
    {"admin", 6000, true, "ADMIN"},
    {"http", 6080, false, "HTTP"},
}};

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
