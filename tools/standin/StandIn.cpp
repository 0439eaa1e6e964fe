#include "tools/standin/StandIn.h"

#include "install/SystemConfig.h"
#include "tools/loopback/DnsStub.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/standin/MailServices.h"
#include "tools/standin/Maildrops.h"

#include <unistd.h>

#include <array>

namespace bootwell {

namespace {

constexpr std::string_view Loopback = "127.0.0.1";

std::string LocalHostName()
{
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name.data();
}

// The demo domain as a new installation finds it: mail goes to a name that
// resolves to a loopback address, which the wizard's DNS check shows.
DnsZone DemoZone()
{
    const std::string domain(StandIn::DemoDomain);
    const std::string mail = "mail." + domain;
    return DnsZone({
        {domain, DnsZone::Mx, "10 " + mail},
        {mail, DnsZone::A, std::string(Loopback)},
        {domain, DnsZone::Txt, "v=spf1 mx -all"},
        {"_dmarc." + domain, DnsZone::Txt, "v=DMARC1; p=quarantine"},
    });
}

LoopbackServer::Handler HandlerFor(Service service, const std::string& installDir, Maildrops& drops, bool relayOpen)
{
    if (service == Service::Smtp) {
        return SmtpService(installDir, LocalHostName(), drops, relayOpen);
    }
    if (service == Service::Pop3) {
        return Pop3Service(installDir, drops);
    }
    if (service == Service::Admin) {
        return LoopbackHandlers::Silent();
    }
    return LoopbackHandlers::HttpPage("Bellwick Server web mail (stand-in)");
}

}  // namespace

std::unique_ptr<StandIn> StandIn::Start(std::string_view installDir, std::FILE* log, std::string& error)
{
    std::unique_ptr<StandIn> standIn(new StandIn());
    const SystemConfig config(installDir);
    // As the server, it takes the setting at its start, and only then.
    const bool relayOpen = !config.ReadSmtpAuthentication().value_or(false);
    standIn->drops_ = std::make_unique<Maildrops>();
    for (const ServerService& kind : ServerServices) {
        ServiceEndpoint endpoint;
        config.ReadServiceEndpoint(kind.Name, endpoint);
        const int port = endpoint.Port != 0 ? endpoint.Port : kind.DefaultPort;
        if (endpoint.BindAddress != Loopback) {
            error = "refusing to listen for " + std::string(kind.Name) + " on " + endpoint.BindAddress +
                    ": the stand-in listens on " + std::string(Loopback) + " only";
            return nullptr;
        }
        if (port <= 0 || port > 65535) {
            error = "port " + std::to_string(port) + " of " + std::string(kind.Name) + " is not a TCP port";
            return nullptr;
        }
        standIn->services_.push_back({std::string(kind.Name), endpoint.BindAddress, port, kind.Id});
    }

    for (const ServiceInfo& service : standIn->services_) {
        ServerOptions options;
        options.Port = static_cast<uint16_t>(service.Port);
        options.Concurrent = true;
        options.Tls = ServerServiceOf(service.Id).Ssl;
        options.OnConnection = [log, name = service.Name](const ConnectionRecord& record) {
            std::fprintf(log, "%s: connection from %s%s, %zu bytes received\n", name.c_str(), record.Peer.c_str(),
                         record.Tls ? " over TLS" : "", record.Received.size());
            std::fflush(log);
        };
        auto server = std::make_unique<LoopbackServer>(
            HandlerFor(service.Id, std::string(installDir), *standIn->drops_, relayOpen), options);
        if (!server->Listening()) {
            error = service.Name + ": " + server->Error();
            return nullptr;
        }
        std::fprintf(log, "%s: listening on %s:%d%s\n", service.Name.c_str(), service.Address.c_str(), service.Port,
                     service.Id != Service::Smtp ? ""
                     : relayOpen                 ? ", relaying for anyone (sendauth 0 at start)"
                                                 : ", relaying only for clients that signed in (sendauth 1 at start)");
        standIn->servers_.push_back(std::move(server));
    }
    standIn->dns_ = std::make_unique<DnsStub>(DemoZone());
    if (!standIn->dns_->Listening()) {
        error = "dns: " + standIn->dns_->Error();
        return nullptr;
    }
    const std::string dns = standIn->DnsServer();
    std::fprintf(log, "dns: listening on %s (UDP and TCP) for %s, --dns-server %s\n", dns.c_str(),
                 std::string(DemoDomain).c_str(), dns.c_str());
    std::fflush(log);
    return standIn;
}

std::string StandIn::DnsServer() const { return dns_ ? dns_->Address() : std::string(); }

StandIn::~StandIn() { Stop(); }

void StandIn::Stop()
{
    for (auto& server : servers_) {
        server->Stop();
    }
    servers_.clear();
    if (dns_) {
        dns_->Stop();
    }
}

}  // namespace bootwell
