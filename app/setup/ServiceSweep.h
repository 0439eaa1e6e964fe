#pragma once

#include "app/setup/SetupEnvironment.h"
#include "domain/DomainName.h"
#include "net/Service.h"
#include "probe/MailboxSignIn.h"
#include "probe/ProbeResult.h"
#include "probe/dns/DnsFindings.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

class SystemConfig;

// What a finding shows at most of a text from the network: the detail and
// the port's holder of a probe, the answer and the reason of a sign-in.
inline constexpr std::size_t ShownDetailLimit = 80;

// One service as a sweep found it: where system.cfg says it listens, and
// whether it answered there.
struct ServiceFinding {
    Service Id = Service::Smtp;
    std::string_view Name;   // "smtp", "pop3", "admin", "http"
    std::string_view Label;  // as the report names it: "SMTP", ...
    std::string Host;
    int Port = 0;
    // False when system.cfg has no service table: then the defaults.
    bool SettingsRead = false;
    // Its detail and holder's name are already fit to show: printable ASCII,
    // at most ShownDetailLimit.
    ProbeResult Result;
    // From the connect to the goodbye.
    std::chrono::microseconds Took{0};
};

// A sign-in with a mailbox at POP3 or SMTP.
struct SignInFinding {
    Service Id = Service::Pop3;
    std::string_view Name;   // "pop3", "smtp"
    std::string_view Label;  // "POP3", "SMTP"
    std::string Host;
    int Port = 0;
    // Its answer already fit to show; nothing when it was not tried, since
    // the service did not answer its probe.
    std::optional<SignInResult> Result;
};

// What a relay test found: where it asked from, and what it got.
struct RelayFinding {
    std::string Host;
    int Port = 0;
    // The address the test came from: the service's own where it is not a
    // loopback address, as a client on the network would come; "" for
    // loopback.
    std::string Source;
    // Nothing where SMTP did not answer its probe: nothing was asked.
    std::optional<RelayResult> Result;
};

// What a round trip of one message to the new mailbox came to.
struct RoundTripFinding {
    std::string Address;
    std::string SmtpHost;
    int SmtpPort = 0;
    std::string Pop3Host;
    int Pop3Port = 0;
    // Nothing where it was not tried: POP3's sign-in did not succeed, or
    // SMTP did not answer. Its answer already fit to show.
    std::optional<RoundTripResult> Result;
};

// Whom a sweep signs in as: at POP3 always, at SMTP where SMTP asks for the
// password. The run knows that from what it wrote (it required
// authentication itself), the check from system.cfg.
struct SignInPlan {
    std::string Login;
    std::string Password;
    bool AtSmtp = false;
    // Also sends a message to the mailbox at this address and finds it
    // (where the environment can); "" for none.
    std::string RoundTripTo;
};

// A sweep also asks SMTP to relay as a client that did not sign in, with a
// sender of this domain besides the null sender ("" for that alone).
struct RelayPlan {
    std::string LocalDomain;
};

// What a sweep waits for, as a progress line names it.
struct SweepWait {
    enum class For { Service, SignIn, Dns, Relay, RoundTrip };
    For What = For::Service;
    // The service's, or the sign-in's, place in its list.
    std::size_t Index = 0;
    // How long it has waited, in whole seconds.
    long long Seconds = 0;
};

// The one way the run and the check find out how the server answers: the
// four services probed at once where system.cfg says they listen, each
// sign-in as soon as its service answered (it waits for no other probe),
// and DNS asked beside them. Each wait looks at the environment's
// interrupt: once it was raised, a wait gives up at once and the work
// under way is left to end on its own.
class ServiceSweep {
public:
    // Told now and then, at the environment's ProgressInterval, how long a
    // wait has lasted.
    using Progress = std::function<void(const SweepWait&)>;

    // Starts it all: a sign-in where `signIn` asks for one and the
    // environment can sign in, DNS about `domain` where there is one and
    // the environment asks DNS.
    ServiceSweep(const SetupEnvironment& environment, const SystemConfig& systemConfig,
                 std::optional<SignInPlan> signIn, const std::optional<DomainName>& domain,
                 std::optional<RelayPlan> relay = std::nullopt);
    ~ServiceSweep();
    ServiceSweep(const ServiceSweep&) = delete;
    ServiceSweep& operator=(const ServiceSweep&) = delete;

    // The four services in the order of the report, where each listens
    // known at once; a Result once AwaitService gave it.
    const std::vector<ServiceFinding>& Services() const { return services_; }
    // The `index`th service's probe; false when the wait gave up.
    bool AwaitService(std::size_t index, const Progress& progress = {});
    // The services from the `index`th on whose probes have not ended yet,
    // by their place: what a wait for the `index`th still waits for.
    std::vector<std::size_t> StillProbing(std::size_t index) const;

    // POP3, then SMTP where the plan asks for it; a Result once AwaitSignIns
    // gave it, where the service answered.
    const std::vector<SignInFinding>& SignIns() const { return signIns_; }
    // Every sign-in, after every probe; false when the wait gave up.
    bool AwaitSignIns(const Progress& progress = {});

    // The relay test's finding once AwaitRelay gave it; nothing when none
    // was planned.
    const std::optional<RelayFinding>& Relay() const { return relay_; }
    // After AwaitService of SMTP; false when the wait gave up.
    bool AwaitRelay(const Progress& progress = {});

    // The round trip, begun after the sign-ins and awaited here; nothing
    // when none was planned.
    const std::optional<RoundTripFinding>& RoundTrip() const { return roundTrip_; }
    // After AwaitSignIns; false when the wait gave up.
    bool AwaitRoundTrip(const Progress& progress = {});

    // DNS's findings once AwaitDns gave them; nothing when none were asked.
    const std::optional<DnsFindings>& Dns() const { return dns_; }
    bool AwaitDns(const Progress& progress = {});

private:
    struct Work;

    const SetupEnvironment& environment_;
    std::chrono::steady_clock::time_point started_;
    std::vector<ServiceFinding> services_;
    std::vector<SignInFinding> signIns_;
    std::optional<DnsFindings> dns_;
    std::optional<SignInPlan> plan_;
    std::optional<RelayFinding> relay_;
    std::optional<RoundTripFinding> roundTrip_;
    std::unique_ptr<Work> work_;
};

}  // namespace bootwell
