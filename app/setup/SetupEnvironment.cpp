#include "app/setup/SetupEnvironment.h"

#include "install/ServerInstall.h"
#include "probe/dns/ThisMachine.h"

#include <algorithm>

namespace bootwell {

SetupEnvironment SetupEnvironment::For(const InstallContext& context, int timeoutSeconds, DnsChoice dns)
{
    const ServiceProbe probe(timeoutSeconds);
    SetupEnvironment environment;
    if (dns.Ask) {
        const auto within =
            std::min<std::chrono::milliseconds>(std::chrono::seconds(timeoutSeconds), DnsCheck::LongestWait);
        environment.DnsTimeoutSeconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(within).count());
        environment.DnsTriesSeconds = static_cast<int>(
            std::chrono::ceil<std::chrono::seconds>(
                std::min<std::chrono::milliseconds>(within, DnsCheck::FirstTry(within) * DnsCheck::TriesTaken))
                .count());
        environment.DnsServerName = dns.Server ? dns.Server->Text() : std::string();
        // The machine's addresses are read on the check's own thread, beside
        // the probes.
        environment.Dns = [hostName = context.HostName, server = dns.Server, within](std::string_view domain) {
            return DnsCheck::Run(domain, ThisMachine::Local(hostName), server, within);
        };
    }
    environment.InstallDir = context.InstallDir;
    environment.Found = context.Found;
    environment.HostAddress = context.HostAddress;
    environment.Primary = context.Primary;
    environment.Probe = ProbeWith(probe);
    environment.ProbeTimeoutSeconds = probe.TimeoutSeconds();
    environment.SignIn = SignInWith(MailboxSignIn(probe.TimeoutSeconds()));
    environment.Relay = RelayWith(RelayProbe(probe.TimeoutSeconds()));
    return environment;
}

SetupEnvironment::ProbeFunction SetupEnvironment::ProbeWith(ServiceProbe probe)
{
    return [probe = std::move(probe)](Service service, std::string_view host, int port) {
        return probe.Probe(service, host, port);
    };
}

SetupEnvironment::SignInFunction SetupEnvironment::SignInWith(MailboxSignIn signIn)
{
    return [signIn = std::move(signIn)](const SignInRequest& request) {
        return request.At == Service::Smtp
                   ? signIn.Smtp(request.Host, request.Port, request.HelloName, request.Login, request.Password)
                   : signIn.Pop3(request.Host, request.Port, request.Login, request.Password);
    };
}

SetupEnvironment::RelayFunction SetupEnvironment::RelayWith(RelayProbe relay)
{
    return [relay = std::move(relay)](const RelayRequest& request) { return relay.Try(request); };
}

SetupEnvironment::RoundTripFunction SetupEnvironment::RoundTripWith(MailRoundTrip roundTrip)
{
    return [roundTrip = std::move(roundTrip)](const RoundTripRequest& request, SocketClock::time_point limit) {
        MailRoundTrip limited = roundTrip;
        return limited.LimitTo(limit).Run(request);
    };
}

}  // namespace bootwell
