#pragma once

#include "app/setup/ServiceAddress.h"
#include "install/ServerInstall.h"
#include "probe/MailRoundTrip.h"
#include "probe/MailboxSignIn.h"
#include "probe/ProbeResult.h"
#include "probe/RelayProbe.h"
#include "probe/ServiceProbe.h"
#include "probe/dns/DnsCheck.h"
#include "store/tables/PrimaryDomain.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

class RunInterrupt;
struct InstallContext;

// Whether a run asks DNS about its domain, and whom.
struct DnsChoice {
    bool Ask = true;
    // None: the system's resolvers.
    std::optional<DnsServerAddress> Server;

    static DnsChoice None() { return {false, std::nullopt}; }
    static DnsChoice Asking(std::optional<DnsServerAddress> server) { return {true, std::move(server)}; }
};

// A sign-in with the new mailbox at POP3 or SMTP.
struct SignInRequest {
    Service At = Service::Pop3;
    std::string_view Host;
    int Port = 0;
    // For SMTP's EHLO.
    std::string_view HelloName;
    std::string_view Login;
    std::string_view Password;
};

// Everything a run, and the check's sweep of the services, take from their
// surroundings, so that tests can point them at a temporary installation,
// loopback services and a fixed clock.
struct SetupEnvironment {
    // Called for the four services at once, each on a thread of its own.
    using ProbeFunction = std::function<ProbeResult(Service service, std::string_view host, int port)>;
    // Signs in with the new mailbox, on a thread of its own.
    using SignInFunction = std::function<SignInResult(const SignInRequest& request)>;

    std::string InstallDir;
    // How InstallDir was found, for the lines that name it.
    InstallFound Found = InstallFound::Default;
    std::string HostAddress;
    // What the run starts from; it hands back what it became.
    PrimaryDomain Primary;
    ProbeFunction Probe;
    // None: the run signs in nowhere.
    SignInFunction SignIn;
    // Asks SMTP to relay as a client that did not sign in, on a thread of
    // its own; none: nothing is asked.
    using RelayFunction = std::function<RelayResult(const RelayRequest& request)>;
    RelayFunction Relay;
    // Sends a message to the new mailbox and finds it over POP3, on a
    // thread of its own, ending by the limit; none: no message is sent,
    // which is the default, since it delivers one.
    using RoundTripFunction =
        std::function<RoundTripResult(const RoundTripRequest& request, SocketClock::time_point limit)>;
    RoundTripFunction RoundTrip;
    // Asks DNS about the run's domain (in its ASCII form) on a thread of its
    // own, beside the probes, ending within DnsTimeoutSeconds as a whole;
    // none: the run asks no DNS.
    using DnsFunction = std::function<DnsFindings(std::string_view domain)>;
    DnsFunction Dns;
    // Whom it asks, as the progress names it: "" for the system's resolvers.
    std::string DnsServerName;
    // What a probe, and the sign-in after it, may each take as a whole, as
    // the progress names it.
    int ProbeTimeoutSeconds = ServiceProbe::DefaultTimeoutSeconds;
    int DnsTimeoutSeconds = static_cast<int>(DnsCheck::LongestWait.count());
    // When a server that answers nothing has had every try (the first and
    // its retry), as the progress names it before the time-out; 0: not
    // known, the time-out is named.
    int DnsTriesSeconds = 0;
    // How long a probe waits before the view hears of it, and how often
    // it hears again.
    std::chrono::milliseconds ProgressInterval{1000};
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };
    // Asked between the saves and while the run waits; none: the run is
    // never cut short.
    const RunInterrupt* Interrupt = nullptr;

    // The real thing: the installation's folder, address and primary
    // domain, and the service probe and the sign-in, each ending within
    // the time-out. DNS has the smaller of the time-out and
    // DnsCheck::LongestWait.
    static SetupEnvironment For(const InstallContext& context, int timeoutSeconds = ServiceProbe::DefaultTimeoutSeconds,
                                DnsChoice dns = DnsChoice::Asking(std::nullopt));
    // A run's calls, made by the probe and the sign-in given.
    static ProbeFunction ProbeWith(ServiceProbe probe);
    static SignInFunction SignInWith(MailboxSignIn signIn);
    static RelayFunction RelayWith(RelayProbe relay);
    static RoundTripFunction RoundTripWith(MailRoundTrip roundTrip);
};

}  // namespace bootwell
