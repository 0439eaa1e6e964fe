#include "probe/ServiceProbe.h"

#include "net/HostResolver.h"
#include "probe/ClientSocket.h"
#include "probe/Endpoint.h"
#include "probe/PortHolder.h"
#include "probe/ReplyReader.h"
#include "text/AsciiText.h"

#include "SocketApi.h"

#include <algorithm>
#include <string>

namespace bootwell {

namespace {

constexpr std::string_view Goodbye = "QUIT\r\n";
constexpr int HttpDefaultPort = 80;

// Only the mail services greet.
std::optional<Dialect> GreetingDialect(Service service)
{
    if (service == Service::Smtp) {
        return Dialect::Smtp;
    }
    if (service == Service::Pop3) {
        return Dialect::Pop3;
    }
    return std::nullopt;
}

// What came, read as text: its lines, which end at the first zero byte.
std::string AsText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += text.empty() ? "" : "\n";
        text += line;
    }
    return text.substr(0, text.find('\0'));
}

std::string FirstLine(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// The greeting whole, or as far as it came before the server closed the
// connection: the banner anywhere in it makes it ours.
ProbeResult JudgeGreeting(const Turn& greeting)
{
    const std::string text = AsText(greeting.Lines);
    if (text.find(ServiceProbe::Banner) == std::string::npos) {
        return ProbeResult::Failed(ProbeFailure::ForeignGreeting, FirstLine(text));
    }
    return ProbeResult::Success();
}

// "HTTP/1.1 200 OK": the version, a space and a three-digit status code.
bool IsHttpStatusLine(std::string_view line)
{
    constexpr std::string_view Version = "HTTP/";
    const auto digit = [&line](std::size_t at) { return at < line.size() && IsAsciiDigit(line[at]); };
    if (!line.starts_with(Version)) {
        return false;
    }
    std::size_t at = Version.size();
    if (!digit(at) || at + 1 >= line.size() || line[at + 1] != '.' || !digit(at + 2)) {
        return false;
    }
    at += 3;
    if (at >= line.size() || line[at] != ' ' || !digit(at + 1) || !digit(at + 2) || !digit(at + 3)) {
        return false;
    }
    return at + 4 == line.size() || line[at + 4] == ' ';
}

// A name that resolved may hold what a request line must not (a line
// break, a space): the address it resolved to stands in for it then.
std::string HostOf(std::string_view host, const sockaddr_in& address)
{
    const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return IsAsciiLetterOrDigit(c) || c == '.' || c == '-' || c == '_';
    });
    return plain ? std::string(host) : DottedIpv4(address.sin_addr.s_addr);
}

// The request asks for the head of the start page only, on the address
// and port probed, as a browser given that address would.
std::string HeadRequest(std::string_view host, const sockaddr_in& address)
{
    const int port = ntohs(address.sin_port);
    std::string request = "HEAD / HTTP/1.1\r\nHost: ";
    request += HostOf(host, address);
    if (port != HttpDefaultPort) {
        request += ':';
        request += std::to_string(port);
    }
    request += "\r\nConnection: close\r\n\r\n";
    return request;
}

// Any status line answers, whatever the status: the service is there. A
// connection that ends without one, however it ends, gave no answer.
ProbeResult AskForHttpStatus(ClientSocket& socket, std::string_view host, const sockaddr_in& address)
{
    Turn answer;
    try {
        const std::string request = HeadRequest(host, address);
        socket.Send(request.data(), request.size());
        answer = ReplyReader(socket, Dialect::Http).Reply();
    } catch (const SocketFailure&) {
        return ProbeResult::Failed(ProbeFailure::NoHttpAnswer);
    }
    const std::string text = AsText(answer.Lines);
    if (text.empty()) {
        return ProbeResult::Failed(ProbeFailure::NoHttpAnswer);
    }
    if (!IsHttpStatusLine(answer.Lines.front())) {
        return ProbeResult::Failed(ProbeFailure::NotHttp, FirstLine(text));
    }
    return ProbeResult::Success();
}

}  // namespace

ServiceProbe::Resolver ServiceProbe::SystemResolver() { return ResolveIpv4; }

ServiceProbe::ServiceProbe(int timeoutSeconds, Resolver resolver)
    : timeoutSeconds_(timeoutSeconds), resolver_(std::move(resolver))
{
}

ServiceProbe& ServiceProbe::LimitTo(SocketClock::time_point limit)
{
    limit_ = limit;
    return *this;
}

ServiceProbe& ServiceProbe::AskingWeb(WebAnswer answer)
{
    web_ = answer;
    return *this;
}

ProbeResult ServiceProbe::Probe(Service service, std::string_view host, int port) const
{
    const auto deadline = std::min(DeadlineAfter(timeoutSeconds_), limit_);
    ProbeFailure unreachable = ProbeFailure::None;
    const std::optional<sockaddr_in> address = EndpointAddress(host, port, resolver_, unreachable);
    if (!address) {
        return ProbeResult::Failed(unreachable);
    }
    ProbeResult result = Converse(service, host, *address, deadline);
    if (!result.Answered) {
        // Whoever listens there is the first suspect, whatever went wrong.
        result.HeldBy = FindPortHolder(static_cast<uint16_t>(port));
    }
    return result;
}

ProbeResult ServiceProbe::Converse(Service service, std::string_view host, const sockaddr_in& address,
                                   SocketClock::time_point deadline) const
{
    ClientSocket socket;
    try {
        socket.Create(SOCK_STREAM, timeoutSeconds_, false);
        socket.LimitTo(deadline);
        if (ServerServiceOf(service).Ssl) {
            socket.InitSsl(true, nullptr, nullptr);
        }
        socket.Connect(address);
        ProbeResult result = Answer(socket, service, host, address);
        // Read while the connection stands: whoever monitors the service
        // asks how long its certificate has left.
        result.Certificate = socket.PeerCertificateShown();
        socket.Close();
        return result;
    } catch (const SocketFailure& failure) {
        socket.Abort();
        return ProbeResultOf(failure);
    } catch (...) {
        socket.Abort();
        return ProbeResult::Failed(ProbeFailure::SocketError);
    }
}

ProbeResult ServiceProbe::Answer(ClientSocket& socket, Service service, std::string_view host,
                                 const sockaddr_in& address) const
{
    const std::optional<Dialect> dialect = GreetingDialect(service);
    if (!dialect) {
        const bool asksHttp = web_ == WebAnswer::HttpStatus && service == Service::Http;
        return asksHttp ? AskForHttpStatus(socket, host, address) : ProbeResult::Success();
    }
    ProbeResult greeted = JudgeGreeting(ReplyReader(socket, *dialect).Reply());
    try {
        // Said whether or not it is our server, so no server logs a dropped session.
        socket.Send(Goodbye.data(), Goodbye.size());
    } catch (const SocketFailure&) {
        // A greeting that was not ours says more than a goodbye that failed after it.
        if (greeted.Failure == ProbeFailure::ForeignGreeting) {
            return greeted;
        }
        throw;
    }
    return greeted;
}

}  // namespace bootwell
