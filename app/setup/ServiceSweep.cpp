#include "app/setup/ServiceSweep.h"

#include "app/host/BackgroundWork.h"
#include "app/host/RunInterrupt.h"
#include "app/setup/ServiceAddress.h"
#include "install/SystemConfig.h"
#include "net/IpAddress.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <future>
#include <utility>

namespace bootwell {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the interrupt was raised.
constexpr std::chrono::milliseconds InterruptLookInterval{50};

// What a service's probe found, handed over before its sign-in begins.
struct Probed {
    ProbeResult Result;
    std::chrono::microseconds Took{0};
    Clock::time_point SignInStarted;
};

// What came from the network or another process, shown only as printable
// ASCII and never used as a format.
ProbeResult FitToShow(ProbeResult result)
{
    result.Detail = PrintableAscii(result.Detail, ShownDetailLimit);
    if (result.HeldBy) {
        result.HeldBy->Name = PrintableAscii(result.HeldBy->Name, ShownDetailLimit);
    }
    return result;
}

SignInResult FitToShow(SignInResult result)
{
    result.Answer = PrintableAscii(result.Answer, ShownDetailLimit);
    result.Why = FitToShow(std::move(result.Why));
    return result;
}

RelayResult FitToShow(RelayResult result)
{
    result.Answer = PrintableAscii(result.Answer, ShownDetailLimit);
    result.Sender = PrintableAscii(result.Sender, ShownDetailLimit);
    result.Why = FitToShow(std::move(result.Why));
    return result;
}

RoundTripResult FitToShow(RoundTripResult result)
{
    result.Answer = PrintableAscii(result.Answer, ShownDetailLimit);
    result.Why = FitToShow(std::move(result.Why));
    return result;
}

// A client on the network comes from an address of this machine's that is
// not loopback: where the service listens on one, the test comes from it.
std::string SourceFor(std::string_view host)
{
    const std::optional<IpAddress> address = IpAddress::Parse(host);
    return address && !address->IsLoopback() && address->Kind() == IpAddress::Family::V4 ? std::string(host)
                                                                                         : std::string();
}

}  // namespace

// Each service's probe and the sign-in that follows it on the same thread,
// and DNS.
struct ServiceSweep::Work {
    std::vector<std::future<Probed>> Probes;
    // Whether a sign-in or the relay test follows the probe, where it answers.
    std::vector<bool> SignsIn;
    std::vector<bool> ProbeAwaited;
    std::vector<Clock::time_point> SignInsStarted;
    std::vector<BackgroundWork<std::optional<SignInResult>>> Services;
    std::optional<BackgroundWork<DnsFindings>> Dns;
    // Set by SMTP's thread after its sign-in.
    std::future<RelayResult> Relay;
    std::optional<BackgroundWork<RoundTripResult>> RoundTrip;
};

namespace {

bool Raised(const RunInterrupt* interrupt) { return interrupt != nullptr && interrupt->Raised(); }

// The work's result; nothing, at once, when the interrupt is raised
// meanwhile. Tells `progress` from time to time how long it has waited
// since `started`.
template <typename Result>
std::optional<Result> Await(std::future<Result>& work, const SetupEnvironment& environment, Clock::time_point started,
                            const std::function<void(long long seconds)>& progress)
{
    const RunInterrupt* interrupt = environment.Interrupt;
    if (!progress && interrupt == nullptr) {
        return work.get();
    }
    const auto interval = std::max(environment.ProgressInterval, std::chrono::milliseconds(1));
    // A wait that is already long is shown at once, not at the next tick.
    auto nextTick = progress ? started + interval : Clock::time_point::max();
    for (;;) {
        if (Raised(interrupt)) {
            return std::nullopt;
        }
        const auto now = Clock::now();
        if (now >= nextTick) {
            if (work.wait_for(Clock::duration::zero()) == std::future_status::timeout) {
                progress(std::chrono::duration_cast<std::chrono::seconds>(now - started).count());
            }
            nextTick = started + interval * ((now - started) / interval + 1);
        }
        const auto until = interrupt != nullptr ? std::min(nextTick, now + InterruptLookInterval) : nextTick;
        if (work.wait_until(until) != std::future_status::timeout) {
            return Raised(interrupt) ? std::nullopt : std::optional<Result>(work.get());
        }
    }
}

std::function<void(long long)> Telling(const ServiceSweep::Progress& progress, SweepWait::For what, std::size_t index)
{
    if (!progress) {
        return {};
    }
    return [&progress, what, index](long long seconds) { progress({what, index, seconds}); };
}

}  // namespace

ServiceSweep::ServiceSweep(const SetupEnvironment& environment, const SystemConfig& systemConfig,
                           std::optional<SignInPlan> signIn, const std::optional<DomainName>& domain,
                           std::optional<RelayPlan> relay)
    : environment_(environment), started_(Clock::now()), work_(std::make_unique<Work>())
{
    if (!environment_.SignIn) {
        signIn.reset();
    }
    plan_ = signIn;
    std::shared_ptr<std::promise<RelayResult>> relayed;
    if (relay && environment_.Relay) {
        relayed = std::make_shared<std::promise<RelayResult>>();
        work_->Relay = relayed->get_future();
    }
    for (const ServerService& service : ServerServices) {
        ServiceAddress address = ServiceAddressOf(systemConfig, service, environment_.HostAddress);
        const bool signsIn = signIn && (service.Id == Service::Pop3 || (service.Id == Service::Smtp && signIn->AtSmtp));
        auto probed = std::make_shared<std::promise<Probed>>();
        work_->Probes.push_back(probed->get_future());
        // SMTP's relay test follows its sign-in on the same thread, so that
        // the server meets one client of the sweep at a time.
        const bool tests = relayed && service.Id == Service::Smtp;
        work_->SignsIn.push_back(signsIn || tests);
        work_->Services.emplace_back([probe = environment_.Probe, signInWith = environment_.SignIn, probed,
                                      id = service.Id, host = address.Host, port = address.Port,
                                      plan = signsIn ? signIn : std::nullopt, relayWith = environment_.Relay,
                                      relayed = tests ? relayed : nullptr,
                                      relayPlan = tests ? relay : std::nullopt]() -> std::optional<SignInResult> {
            const auto started = Clock::now();
            ProbeResult result = probe(id, host, port);
            const bool answered = result.Answered;
            const auto signInStarted = Clock::now();
            probed->set_value({std::move(result),
                               std::chrono::duration_cast<std::chrono::microseconds>(signInStarted - started),
                               signInStarted});
            // SMTP's EHLO names the host it speaks to.
            const std::string_view hello = id == Service::Smtp ? std::string_view(host) : std::string_view();
            std::optional<SignInResult> signedIn;
            if (plan && answered) {
                signedIn = signInWith(SignInRequest{id, host, port, hello, plan->Login, plan->Password});
            }
            if (relayed) {
                const std::string& local = relayPlan->LocalDomain;
                const std::string sender = local.empty() ? std::string() : "postmaster@" + local;
                const std::string recipient = RelayRecipientFor(local);
                relayed->set_value(answered
                                       ? relayWith(RelayRequest{host, port, SourceFor(host), hello, sender, recipient})
                                       : RelayResult{});
            }
            return signedIn;
        });
        services_.push_back({service.Id,
                             service.Name,
                             service.Label,
                             std::move(address.Host),
                             address.Port,
                             address.SettingsRead,
                             {},
                             {}});
    }
    work_->ProbeAwaited.resize(services_.size(), false);
    work_->SignInsStarted.resize(services_.size(), started_);
    // In the order of the report: POP3, then SMTP.
    if (signIn) {
        for (const Service id : {Service::Pop3, Service::Smtp}) {
            if (id == Service::Pop3 || signIn->AtSmtp) {
                const ServiceFinding& service = services_[static_cast<std::size_t>(id)];
                signIns_.push_back({id, service.Name, service.Label, service.Host, service.Port, std::nullopt});
            }
        }
    }
    if (relayed) {
        const ServiceFinding& smtp = services_[static_cast<std::size_t>(Service::Smtp)];
        relay_ = RelayFinding{smtp.Host, smtp.Port, SourceFor(smtp.Host), std::nullopt};
    }
    if (environment_.Dns && domain) {
        work_->Dns.emplace([dns = environment_.Dns, domain = domain->Ascii()] { return dns(domain); });
    }
}

ServiceSweep::~ServiceSweep()
{
    // A service whose probe was awaited and that signs in nowhere has only
    // to end its thread: it is waited for, not left behind.
    for (std::size_t i = 0; i < services_.size(); ++i) {
        const bool signsIn = work_->SignsIn[i] && services_[i].Result.Answered;
        std::future<std::optional<SignInResult>>& done = work_->Services[i].Done();
        if (work_->ProbeAwaited[i] && !signsIn && done.valid()) {
            done.wait();
        }
    }
}

bool ServiceSweep::AwaitService(std::size_t index, const Progress& progress)
{
    std::optional<Probed> probed =
        Await(work_->Probes[index], environment_, started_, Telling(progress, SweepWait::For::Service, index));
    if (!probed) {
        return false;
    }
    services_[index].Result = FitToShow(std::move(probed->Result));
    services_[index].Took = probed->Took;
    work_->ProbeAwaited[index] = true;
    work_->SignInsStarted[index] = probed->SignInStarted;
    return true;
}

std::vector<std::size_t> ServiceSweep::StillProbing(std::size_t index) const
{
    std::vector<std::size_t> probing;
    for (std::size_t i = index; i < services_.size(); ++i) {
        const std::future<Probed>& probe = work_->Probes[i];
        if (!work_->ProbeAwaited[i] && probe.valid() &&
            probe.wait_for(Clock::duration::zero()) == std::future_status::timeout) {
            probing.push_back(i);
        }
    }
    return probing;
}

bool ServiceSweep::AwaitSignIns(const Progress& progress)
{
    for (std::size_t i = 0; i < signIns_.size(); ++i) {
        const auto index = static_cast<std::size_t>(signIns_[i].Id);
        if (!services_[index].Result.Answered) {
            continue;
        }
        std::optional<std::optional<SignInResult>> result =
            Await(work_->Services[index].Done(), environment_, work_->SignInsStarted[index],
                  Telling(progress, SweepWait::For::SignIn, i));
        if (!result) {
            return false;
        }
        if (*result) {
            signIns_[i].Result = FitToShow(std::move(**result));
        }
    }
    return true;
}

bool ServiceSweep::AwaitRelay(const Progress& progress)
{
    if (!work_->Relay.valid()) {
        return true;
    }
    std::optional<RelayResult> result =
        Await(work_->Relay, environment_, started_, Telling(progress, SweepWait::For::Relay, 0));
    if (!result) {
        return false;
    }
    if (services_[static_cast<std::size_t>(Service::Smtp)].Result.Answered) {
        relay_->Result = FitToShow(std::move(*result));
    }
    return true;
}

bool ServiceSweep::AwaitRoundTrip(const Progress& progress)
{
    if (!plan_ || plan_->RoundTripTo.empty() || !environment_.RoundTrip) {
        return true;
    }
    const ServiceFinding& smtp = services_[static_cast<std::size_t>(Service::Smtp)];
    const ServiceFinding& pop3 = services_[static_cast<std::size_t>(Service::Pop3)];
    roundTrip_ = RoundTripFinding{plan_->RoundTripTo, smtp.Host, smtp.Port, pop3.Host, pop3.Port, std::nullopt};
    const bool signedIn =
        !signIns_.empty() && signIns_.front().Result && signIns_.front().Result->Outcome == SignInOutcome::Accepted;
    if (!signedIn || !smtp.Result.Answered) {
        return true;
    }
    const auto began = Clock::now();
    // Only what is left of the time-out of the sweep.
    const auto limit = started_ + std::chrono::seconds(environment_.ProbeTimeoutSeconds);
    work_->RoundTrip.emplace([send = environment_.RoundTrip, smtpHost = smtp.Host, smtpPort = smtp.Port,
                              pop3Host = pop3.Host, pop3Port = pop3.Port, plan = *plan_,
                              now = static_cast<std::int64_t>(environment_.Now()), limit] {
        return send(RoundTripRequest{smtpHost, smtpPort, pop3Host, pop3Port, smtpHost, plan.Login, plan.Password,
                                     plan.RoundTripTo, now},
                    limit);
    });
    std::optional<RoundTripResult> result =
        Await(work_->RoundTrip->Done(), environment_, began, Telling(progress, SweepWait::For::RoundTrip, 0));
    if (!result) {
        return false;
    }
    roundTrip_->Result = FitToShow(std::move(*result));
    return true;
}

bool ServiceSweep::AwaitDns(const Progress& progress)
{
    if (!work_->Dns) {
        return true;
    }
    std::optional<DnsFindings> findings =
        Await(work_->Dns->Done(), environment_, started_, Telling(progress, SweepWait::For::Dns, 0));
    if (!findings) {
        return false;
    }
    dns_ = std::move(*findings);
    return true;
}

}  // namespace bootwell
