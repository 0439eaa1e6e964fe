#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace bootwell {

// The server's four services.
enum class Service { Smtp, Pop3, Admin, Http };

// One of them as the server's settings, the report, JSON and the stand-in
// name it, and where it listens when system.cfg sets no port.
struct ServerService {
    Service Id;
    std::string_view Name;  // "smtp", "pop3", "admin", "http": system.cfg's and JSON's name
    int DefaultPort;
    bool Ssl;
    std::string_view Label;  // as the report names it: "SMTP", ...
};

// In the order the report gives them, each at its enumerator's place.
inline constexpr std::array<ServerService, 4> ServerServices{{
    {Service::Smtp, "smtp", 25, false, "SMTP"},
    {Service::Pop3, "pop3", 110, false, "POP3"},
    {Service::Admin, "admin", 6000, true, "ADMIN"},
    {Service::Http, "http", 6080, false, "HTTP"},
}};

constexpr const ServerService& ServerServiceOf(Service service)
{
    return ServerServices[static_cast<std::size_t>(service)];
}

}  // namespace bootwell
