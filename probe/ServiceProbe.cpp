#include "probe/ServiceProbe.h"

#include "net/HostResolver.h"
#include "probe/ClientSocket.h"
#include "probe/Endpoint.h"
#include "probe/PortHolder.h"
#include "text/AsciiText.h"

#include "SocketApi.h"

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

// What one receive brings, read as text: it ends at the first zero byte.
std::string ReceiveGreeting(ClientSocket& socket)
{
    // One spare byte keeps the greeting zero-terminated.
    std::array<char, GreetingCapacity + 1> greeting{};
    socket.Receive(greeting.data(), GreetingCapacity);
    return greeting.data();
}

std::string FirstLine(std::string_view text) { return std::string(text.substr(0, text.find_first_of("\r\n"))); }

}  // namespace

ServiceProbe::Resolver ServiceProbe::SystemResolver() { return ResolveIpv4; }

ServiceProbe::ServiceProbe(int timeoutSeconds, Resolver resolver)
    : timeoutSeconds_(timeoutSeconds), resolver_(std::move(resolver))
{
}

ProbeResult ServiceProbe::Probe(std::string_view serviceName, std::string_view host, int port, bool ssl) const
{
    const auto deadline = DeadlineAfter(timeoutSeconds_);
    ProbeFailure unreachable = ProbeFailure::None;
    const std::optional<sockaddr_in> address = EndpointAddress(host, port, resolver_, unreachable);
    if (!address) {
        return ProbeResult::Failed(unreachable);
    }
    ProbeResult result = Converse(serviceName, *address, ssl, deadline);
    if (!result.Answered) {
        // Whoever listens there is the first suspect, whatever went wrong.
        result.HeldBy = FindPortHolder(static_cast<uint16_t>(port));
    }
    return result;
}

ProbeResult ServiceProbe::Converse(std::string_view serviceName, const sockaddr_in& address, bool ssl,
                                   SocketClock::time_point deadline) const
{
    ClientSocket socket;
    ProbeResult greeted = ProbeResult::Success();
    try {
        socket.Create(SOCK_STREAM, timeoutSeconds_, false);
        socket.LimitTo(deadline);
        if (ssl) {
            socket.InitSsl(true, nullptr, nullptr);
        }
        socket.Connect(address);
        // Read while the connection stands: whoever monitors the service
        // asks how long its certificate has left.
        greeted.CertificateExpires = socket.PeerCertificateExpiry();
        if (!GreetsFirst(serviceName)) {
            socket.Close();
            return greeted;
        }
        const std::string greeting = ReceiveGreeting(socket);
        if (greeting.find(Banner) == std::string::npos) {
            greeted = ProbeResult::Failed(ProbeFailure::ForeignGreeting, FirstLine(greeting));
        }
        // Said whether or not it is our server, so no server logs a dropped session.
        socket.Send(Goodbye.data(), Goodbye.size());
        socket.Close();
        return greeted;
    } catch (const SocketFailure& failure) {
        socket.Abort();
        // A greeting that was not ours says more than a goodbye that failed after it.
        if (greeted.Failure == ProbeFailure::ForeignGreeting) {
            return greeted;
        }
        return ProbeResultOf(failure);
    } catch (...) {
        socket.Abort();
        return ProbeResult::Failed(ProbeFailure::SocketError);
    }
}

}  // namespace bootwell
