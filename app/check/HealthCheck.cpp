#include "app/check/HealthCheck.h"

#include "app/host/BackgroundWork.h"
#include "app/host/RunInterrupt.h"
#include "app/report/ProbeLines.h"
#include "app/setup/ServerServices.h"
#include "install/SystemConfig.h"

#include <algorithm>
#include <future>
#include <utility>
#include <vector>

namespace bootwell {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the check was interrupted.
constexpr std::chrono::milliseconds InterruptLookInterval{50};

// What one service's work found: its probe, how long the probe took, and
// the sign-in that followed it, where one was asked for and tried.
struct ServiceWork {
    ProbeResult Probed;
    std::chrono::microseconds Took{0};
    std::optional<SignInResult> SignedIn;
};

// A sign-in to try once the service answered its probe.
struct SignInPlan {
    std::string Login;
    std::string Password;
};

// The result, once it came; nothing when the interrupt was raised first.
template <typename Result>
std::optional<Result> Await(std::future<Result>& done, const RunInterrupt* interrupt)
{
    if (interrupt == nullptr) {
        return done.get();
    }
    while (done.wait_for(InterruptLookInterval) != std::future_status::ready) {
        if (interrupt->Raised()) {
            return std::nullopt;
        }
    }
    return interrupt->Raised() ? std::nullopt : std::optional<Result>(done.get());
}

// The probe, then at once the sign-in where the service answered: a
// sign-in waits for no other service's probe.
BackgroundWork<ServiceWork> StartService(const ServiceProbe& probe, const MailboxSignIn& signIn,
                                         const ReportedService& service, const ServiceAddress& address,
                                         std::optional<SignInPlan> plan)
{
    return BackgroundWork<ServiceWork>([probe, signIn, id = service.Id, name = service.Name, host = address.Host,
                                        port = address.Port, ssl = service.Ssl, plan = std::move(plan)] {
        ServiceWork work;
        const auto started = Clock::now();
        work.Probed = probe.Probe(name, host, port, ssl);
        work.Took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
        if (plan && work.Probed.Answered) {
            // SMTP's EHLO names the host it speaks to, as the run's sign-in does.
            work.SignedIn = id == Service::Smtp ? signIn.Smtp(host, port, host, plan->Login, plan->Password)
                                                : signIn.Pop3(host, port, plan->Login, plan->Password);
        }
        return work;
    });
}

}  // namespace

HealthCheck::HealthCheck(const HealthCheckEnvironment& environment) : environment_(environment) {}

std::optional<CheckOutcome> HealthCheck::Run(const HealthCheckRequest& request) const
{
    CheckOutcome outcome;
    const SystemConfig systemConfig(environment_.InstallDir);
    // POP3 always, SMTP where system.cfg requires authentication.
    const bool signIn = !request.Login.empty();
    const bool smtpSignIn = signIn && systemConfig.ReadSmtpAuthentication().value_or(false);
    std::vector<BackgroundWork<ServiceWork>> services;
    for (const ReportedService& service : ReportedServices) {
        ServiceAddress address = ServiceAddressOf(systemConfig, service, environment_.HostAddress);
        const bool wanted = (service.Id == Service::Pop3 && signIn) || (service.Id == Service::Smtp && smtpSignIn);
        services.push_back(
            StartService(environment_.Probe, environment_.SignIn, service, address,
                         wanted ? std::optional(SignInPlan{request.Login, request.Password}) : std::nullopt));
        outcome.Services.push_back(
            {service.Name, service.Label, std::move(address.Host), address.Port, {}, {}, {}, {}});
    }
    std::optional<BackgroundWork<DnsFindings>> dns;
    if (!request.Domain.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(environment_.Deadline - Clock::now());
        const auto within =
            std::clamp<std::chrono::milliseconds>(left, std::chrono::milliseconds(0), DnsCheck::LongestWait);
        dns.emplace([domain = request.Domain, machine = environment_.Machine, server = environment_.DnsServer, within] {
            return DnsCheck::Run(domain, machine, server, within);
        });
    }
    std::vector<std::optional<SignInResult>> signIns(ReportedServices.size());
    for (std::size_t i = 0; i < services.size(); ++i) {
        std::optional<ServiceWork> work = Await(services[i].Done(), environment_.Interrupt);
        if (!work) {
            return std::nullopt;
        }
        outcome.Services[i].Result = FitToShow(std::move(work->Probed));
        outcome.Services[i].Took = work->Took;
        if (work->SignedIn) {
            signIns[i] = FitToShow(std::move(*work->SignedIn));
        }
    }
    outcome.CheckedAt = environment_.Now();
    for (std::size_t i = 0; i < ReportedServices.size(); ++i) {
        const ServiceCheck& service = outcome.Services[i];
        if (ReportedServices[i].Ssl && service.Result.Answered) {
            outcome.Certificate = CertificateCheck{
                service.Label, service.Host, service.Port, service.Result.CertificateExpires, 0, {}, {}};
        }
    }
    // In the order of the report: POP3, then SMTP; one whose service did
    // not answer its probe was not tried.
    for (const Service id : {Service::Pop3, Service::Smtp}) {
        if (id == Service::Pop3 ? !signIn : !smtpSignIn) {
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(id);
        const ServiceCheck& service = outcome.Services[i];
        outcome.SignIns.push_back(
            {service.Name, service.Label, service.Host, service.Port, std::move(signIns[i]), {}, {}});
    }
    if (dns) {
        std::optional<DnsFindings> findings = Await(dns->Done(), environment_.Interrupt);
        if (!findings) {
            return std::nullopt;
        }
        outcome.Dns = DnsCheckResult{std::move(*findings), {}, {}, false};
    }
    return outcome;
}

}  // namespace bootwell
