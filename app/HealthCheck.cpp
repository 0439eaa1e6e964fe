/*
 * Runs the check. It starts one timed probe per reported service, plus a DNS check when a domain
 * was asked, then awaits the probes in order and copies their results into the outcome. The
 * certificate comes from an SSL service that answered, and the sign-ins follow when a login was
 * given. DNS is awaited last, so its deadline overlaps the probes and the sign-ins. Every result
 * is cut to printable ASCII before it enters the outcome.
 */
#include "app/HealthCheck.h"

#include "app/ProbeLines.h"
#include "app/ServerServices.h"
#include "install/SystemConfig.h"

#include <future>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view Pop3Service = ReportedServiceOf(Service::Pop3).Name;
constexpr std::string_view SmtpService = ReportedServiceOf(Service::Smtp).Name;

// A probe and how long it took.
struct TimedProbe {
    ProbeResult Result;
    std::chrono::microseconds Took{0};
};

// Where no thread can be started, the work runs when it is awaited.
template <typename Work>
auto Start(Work work)
{
    return std::async(std::launch::async | std::launch::deferred, std::move(work));
}

// Finds a service of the outcome by name. An unknown name gives the first service, so
// outcome.Services must not be empty.
const ServiceCheck& Named(const CheckOutcome& outcome, std::string_view name)
{
    for (const ServiceCheck& service : outcome.Services) {
        if (service.Name == name) {
            return service;
        }
    }
    return outcome.Services.front();
}

}  // namespace

HealthCheck::HealthCheck(const HealthCheckEnvironment& environment) : environment_(environment) {}

CheckOutcome HealthCheck::Run(const HealthCheckRequest& request) const
{
    CheckOutcome outcome;
    const SystemConfig systemConfig(environment_.InstallDir);
    std::vector<std::future<TimedProbe>> probes;
    for (const ReportedService& service : ReportedServices) {
        // address is moved into the outcome below, so the lambda takes copies of host and port
        // before that happens.
        ServiceAddress address = ServiceAddressOf(systemConfig, service, environment_.HostAddress);
        probes.push_back(Start([probe = &environment_.Probe, name = service.Name, host = address.Host,
                                port = address.Port, ssl = service.Ssl] {
            const auto started = Clock::now();
            ProbeResult result = probe->Probe(name, host, port, ssl);
            return TimedProbe{std::move(result),
                              std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started)};
        }));
        // Services are pushed in ReportedServices order. Index i of probes, outcome.Services and
        // ReportedServices therefore names the same service, and the later loops rely on that.
        outcome.Services.push_back(
            {service.Name, service.Label, std::move(address.Host), address.Port, {}, {}, {}, {}});
    }
    std::future<DnsFindings> dns;
    if (!request.Domain.empty()) {
        // The task captures this; the future is awaited before Run returns, so environment_ is
        // still reachable while the task runs.
        dns = Start([this, domain = request.Domain] {
            return DnsCheck::Run(domain, environment_.Machine, environment_.DnsServer, environment_.DnsWithin);
        });
    }
    // get() blocks on each probe in turn. Since they run at once, the whole wait is roughly the
    // slowest probe.
    for (std::size_t i = 0; i < probes.size(); ++i) {
        TimedProbe timed = probes[i].get();
        outcome.Services[i].Result = FitToShow(std::move(timed.Result));
        outcome.Services[i].Took = timed.Took;
    }
    outcome.CheckedAt = environment_.Now();
    // When several SSL services answered, the last one in the list supplies the certificate.
    for (std::size_t i = 0; i < ReportedServices.size(); ++i) {
        const ServiceCheck& service = outcome.Services[i];
        if (ReportedServices[i].Ssl && service.Result.Answered) {
            outcome.Certificate = CertificateCheck{
                service.Label, service.Host, service.Port, service.Result.CertificateExpires, 0, {}, {}};
        }
    }
    if (!request.Login.empty()) {
        SignIn(request, outcome);
    }
    // The future stays empty when no domain was asked, so Dns stays unset.
    if (dns.valid()) {
        outcome.Dns = DnsCheckResult{dns.get(), {}, {}};
    }
    return outcome;
}

// POP3 always, SMTP where system.cfg requires authentication; each at
// once, and only where the service answered its probe: one that did not
// would only cost another time-out.
void HealthCheck::SignIn(const HealthCheckRequest& request, CheckOutcome& outcome) const
{
    std::vector<std::string_view> names{Pop3Service};
    if (SystemConfig(environment_.InstallDir).ReadSmtpAuthentication().value_or(false)) {
        names.push_back(SmtpService);
    }
    std::vector<std::future<SignInResult>> work;
    for (const std::string_view name : names) {
        const ServiceCheck& service = Named(outcome, name);
        outcome.SignIns.push_back({service.Name, service.Label, service.Host, service.Port, std::nullopt, {}, {}});
        if (!service.Result.Answered) {
            // An empty future keeps work's indexes aligned with SignIns. The loop below skips it
            // and leaves that Result unset.
            work.emplace_back();
            continue;
        }
        // SMTP's EHLO names the host it speaks to, as the run's sign-in does.
        work.push_back(Start([signIn = &environment_.SignIn, name, host = service.Host, port = service.Port,
                              login = request.Login, password = request.Password] {
            return name == SmtpService ? signIn->Smtp(host, port, host, login, password)
                                       : signIn->Pop3(host, port, login, password);
        }));
    }
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (work[i].valid()) {
            outcome.SignIns[i].Result = FitToShow(work[i].get());
        }
    }
}

}  // namespace bootwell
