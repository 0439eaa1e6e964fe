#pragma once

#include "app/check/CheckParts.h"
#include "app/report/CheckState.h"
#include "app/report/TimeRange.h"
#include "app/setup/ServiceSweep.h"
#include "app/texts/StringTable.h"
#include "net/Service.h"
#include "probe/PeerCertificate.h"
#include "probe/dns/DnsFindings.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// What the check is given to judge by.
struct CheckThresholds {
    static constexpr int DefaultCertificateDays = 14;

    // A service whose time these alert on is a warning, or critical.
    std::optional<TimeRange> Warning;
    std::optional<TimeRange> Critical;
    // A certificate with fewer days left than this is a warning; with
    // fewer than CertificateCriticalDays, critical (0: once it has ended).
    int CertificateDays = DefaultCertificateDays;
    int CertificateCriticalDays = 0;
    // A round trip whose time these alert on is a warning, or critical.
    std::optional<TimeRange> DeliveryWarning;
    std::optional<TimeRange> DeliveryCritical;
    // A service's own (--warning smtp=0.5), by its place in ServerServices:
    // for that service, in the place of Warning and Critical.
    std::array<std::optional<TimeRange>, ServerServices.size()> ServiceWarning{};
    std::array<std::optional<TimeRange>, ServerServices.size()> ServiceCritical{};

    // The limits that judge this service.
    std::optional<TimeRange> WarningFor(Service service) const;
    std::optional<TimeRange> CriticalFor(Service service) const;

    bool operator==(const CheckThresholds&) const = default;
};

// A service as the sweep found it, judged. Its time is judged only where
// it answered.
struct ServiceCheck : ServiceFinding {
    CheckState State = CheckState::Ok;
    std::string Line;
};

// A sign-in as the sweep found it, judged: one not tried is critical.
struct SignInCheck : SignInFinding {
    CheckState State = CheckState::Ok;
    std::string Line;
};

// The certificate of the service probed over SSL/TLS, once it answered.
struct CertificateCheck {
    std::string_view Label;
    std::string Host;
    int Port = 0;
    // When it stops being valid, in seconds since 1970; nothing when the
    // handshake showed none.
    std::optional<std::int64_t> Expires;
    // Whole days from the check to its end; below 0 once it has ended.
    std::int64_t DaysLeft = 0;

    CheckState State = CheckState::Ok;
    std::string Line;

    // When it begins to be valid, where one was shown: a certificate that
    // is not valid yet is refused by clients as one that has ended.
    std::optional<std::int64_t> ValidFrom;
    // The names it is for (PeerCertificate::Names).
    std::vector<std::string> Names;

    // Where it stands at a moment, by its dates alone: none shown, ended (its
    // end is the last moment it is valid), not valid yet, or valid.
    enum class Standing { NoneShown, Expired, NotYetValid, Valid };
    Standing StandingAt(std::int64_t now) const;

    // The certificate as the handshake showed it, where it showed one.
    static CertificateCheck Of(const ServiceFinding& service, const std::optional<PeerCertificate>& shown);
};

// The relay test, and the round trip, as the sweep found them, judged:
// each line with its state, and the worst of them.
template <typename Finding>
struct ProofCheck {
    Finding Found;
    CheckState State = CheckState::Ok;
    std::vector<CheckLine> Lines;
};

struct DnsCheckResult {
    DnsFindings Findings;
    CheckState State = CheckState::Ok;
    std::vector<CheckLine> Lines;
    // False when a question, or one it led to, got no answer.
    bool EveryQuestionAnswered = false;
    // Each finding's state (MX, SPF, DMARC, each reverse name), counted in
    // the first line.
    std::vector<CheckState> Verdicts;
};

// A part the check was limited to that it could not judge, for what it
// needed was not there (a mailbox to sign in with, the certificate of an
// admin service that did not answer): UNKNOWN, saying why. Not a refused
// command line, so that a monitoring definition that gives a part what it
// needs only where a variable is set never makes one.
struct UntoldPart {
    CheckPart Part = CheckPart::Services;
    // Why, with the service's label, host and port where it needed one.
    TextId Why = TextId::CheckCertificateUntold;
    std::string_view Label;
    std::string Host;
    int Port = 0;

    CheckLine Line;
};

struct CheckOutcome {
    CheckState State = CheckState::Unknown;
    // What the first line says after the state: what is wrong, first, or
    // that every check passed; for UNKNOWN, why the check could not tell.
    std::string Summary;
    // The same, counted and short, for the plugin's first line: nothing
    // where the checks did not run (the summary says why).
    std::string Headline;
    CheckThresholds Thresholds;
    // When the check ran, in seconds since 1970.
    std::int64_t CheckedAt = 0;
    // In the order of the report.
    std::vector<ServiceCheck> Services;
    // POP3, then SMTP where system.cfg requires authentication; none
    // without a mailbox.
    std::vector<SignInCheck> SignIns;
    std::optional<CertificateCheck> Certificate;
    // Where system.cfg requires authentication.
    std::optional<ProofCheck<RelayFinding>> Relay;
    // Where --round-trip asked for it.
    std::optional<ProofCheck<RoundTripFinding>> RoundTrip;
    // None without a domain, or with --no-dns.
    std::optional<DnsCheckResult> Dns;
    // The parts --only limited it to; nothing where it was not limited.
    // The findings of the other parts are left out.
    std::optional<CheckParts> Only;
    std::vector<UntoldPart> Untold;
    // The command line was refused: the mistake is the caller's (a
    // definition's, a play's), not the server's, and a play fails on it.
    bool ArgumentsRefused = false;
    // What -v asked for beside the checks' lines, with no state of its own;
    // only the plugin's output has room for it.
    std::vector<std::string> Detail;

    // Every check's line, in the order the output gives them.
    std::vector<CheckLine> Lines() const;
    // Whether the checks ran: an UNKNOWN that kept them from starting (a
    // wrong option, no password) found nothing at all. A check limited to
    // parts may have left the services out.
    bool Gathered() const { return !Services.empty() || Only.has_value(); }
    // Whether it speaks of the part.
    bool Covers(CheckPart part) const { return Includes(Only, part); }

    // The check could not tell, for the reason given: nothing was found.
    static CheckOutcome Unknown(std::string why);
};

}  // namespace bootwell
