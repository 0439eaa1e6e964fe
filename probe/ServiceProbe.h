#pragma once

#include "net/HostResolver.h"
#include "net/Service.h"
#include "probe/ProbeResult.h"
#include "probe/SocketWait.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

struct sockaddr_in;

namespace bootwell {

class ClientSocket;

// Does the server's service at this address answer, and for the two mail
// services, is it this mail server? When not, the result says why. Probe
// may be called from several threads at once.
class ServiceProbe {
public:
    static constexpr std::string_view Banner = "Bellwick Server";
    static constexpr int DefaultTimeoutSeconds = 120;
    // The longest a run's stage, or a check, may be given: what a probe
    // takes by default, which no one asks to wait for longer.
    static constexpr int LongestTimeoutSeconds = DefaultTimeoutSeconds;

    // What answers for web mail: a connection taken, as the Setup report
    // has always asked, or an HTTP status line in answer to a HEAD request,
    // which a port that accepts and then says nothing does not give.
    enum class WebAnswer { Connect, HttpStatus };

    // The first IPv4 address of a host name, in network byte order.
    using Resolver = Ipv4Resolver;
    static Resolver SystemResolver();

    explicit ServiceProbe(int timeoutSeconds = DefaultTimeoutSeconds, Resolver resolver = SystemResolver());

    // Every probe ends by this moment too, however much of its time-out is
    // left.
    ServiceProbe& LimitTo(SocketClock::time_point limit);
    ServiceProbe& AskingWeb(WebAnswer answer);

    // Never throws; the socket is closed on every path. Ends within the
    // time-out as a whole: connect, handshake, greeting and goodbye. A
    // mail service's greeting is read whole, however TCP cuts it up: all
    // of a multi-line SMTP greeting, each line up to 4096 bytes (as far as
    // it came before the server closed the connection), and judged by the
    // banner anywhere in it before a zero byte. The administration service
    // is spoken to over SSL/TLS, as ServerServices has it.
    ProbeResult Probe(Service service, std::string_view host, int port) const;

    int TimeoutSeconds() const { return timeoutSeconds_; }

private:
    // One connection: connect, and for the mail services the greeting and
    // the goodbye, for web mail what it is asked.
    ProbeResult Converse(Service service, std::string_view host, const sockaddr_in& address,
                         SocketClock::time_point deadline) const;

    // What the connected service says: its greeting, judged, and the
    // goodbye, or for web mail what it is asked. Throws as the socket does.
    ProbeResult Answer(ClientSocket& socket, Service service, std::string_view host, const sockaddr_in& address) const;

    int timeoutSeconds_;
    Resolver resolver_;
    SocketClock::time_point limit_ = SocketClock::time_point::max();
    WebAnswer web_ = WebAnswer::Connect;
};

}  // namespace bootwell
