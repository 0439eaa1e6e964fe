#include "probe/ServiceProbe.h"

#include "probe/ClientSocket.h"
#include "probe/HostResolver.h"
#include "store/AsciiText.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <array>
#include <string>

namespace bootwell {

namespace {

constexpr std::string_view SmtpService = "smtp";
constexpr std::string_view Pop3Service = "pop3";
constexpr std::string_view Goodbye = "QUIT\r\n";
constexpr std::size_t GreetingCapacity = 4096;

// Only the mail services greet; the others are judged by the connect alone.
bool GreetsFirst(std::string_view serviceName)
{
    return EqualsIgnoringAsciiCase(serviceName, SmtpService) || EqualsIgnoringAsciiCase(serviceName, Pop3Service);
}

// An address that cannot be resolved stays 0.0.0.0 port 0, so the connect
// fails and the probe answers false.
sockaddr_in AddressOf(std::string_view host, int port, const ServiceProbe::Resolver& resolver)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    in_addr dotted{};
    if (inet_pton(AF_INET, std::string(host).c_str(), &dotted) == 1) {
        address.sin_addr = dotted;
    } else if (const auto resolved = resolver ? resolver(host) : std::nullopt) {
        address.sin_addr.s_addr = *resolved;
    } else {
        return address;
    }
    // Only the low 16 bits of the port count.
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

bool GreetingHasBanner(ClientSocket& socket)
{
    // One spare byte keeps the greeting zero-terminated; it is searched as
    // text, so it ends at the first zero byte.
    std::array<char, GreetingCapacity + 1> greeting{};
    socket.Receive(greeting.data(), GreetingCapacity);
    return std::string_view(greeting.data()).find(ServiceProbe::Banner) != std::string_view::npos;
}

}  // namespace

ServiceProbe::Resolver ServiceProbe::SystemResolver() { return ResolveIpv4; }

ServiceProbe::ServiceProbe(int timeoutSeconds, Resolver resolver)
    : timeoutSeconds_(timeoutSeconds), resolver_(std::move(resolver))
{
}

bool ServiceProbe::Probe(std::string_view serviceName, std::string_view host, int port, bool ssl) const
{
    ClientSocket socket;
    try {
        const sockaddr_in address = AddressOf(host, port, resolver_);
        socket.Create(SOCK_STREAM, timeoutSeconds_, false);
        if (ssl) {
            socket.InitSsl(true, nullptr, nullptr);
        }
        socket.Connect(address);
        if (!GreetsFirst(serviceName)) {
            socket.Close();
            return true;
        }
        const bool found = GreetingHasBanner(socket);
        // Said whether or not it is our server, so no server logs a dropped session.
        socket.Send(Goodbye.data(), Goodbye.size());
        socket.Close();
        return found;
    } catch (...) {
        socket.Abort();
        return false;
    }
}

}  // namespace bootwell
