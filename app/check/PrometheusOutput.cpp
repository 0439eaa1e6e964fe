#include "app/check/PrometheusOutput.h"

#include "app/check/CheckJudge.h"
#include "app/report/MailProof.h"
#include "app/report/Reasons.h"
#include "text/AsciiText.h"

#include <vector>

namespace bootwell {

namespace {

constexpr std::string_view Prefix = "BELLWICK ";
constexpr std::string_view StateSeparator = " - ";

struct Sample {
    // The labels, written as they are: name="value", apart by commas; ""
    // for none.
    std::string Labels;
    std::string Value;
};

Sample ServiceSample(std::string_view service, std::string value)
{
    return {"service=\"" + std::string(service) + "\"", std::move(value)};
}

// Names that are no row of a table: a finding with no reason of its own.
constexpr std::string_view SlowReason = "slow";
constexpr std::string_view NotTriedReason = "not-tried";
constexpr std::string_view CertificateExpired = "expired";
constexpr std::string_view CertificateEnding = "ending";
constexpr std::string_view CertificateNone = "no-certificate";
constexpr std::string_view UntoldReason = "not-judged";
constexpr std::string_view CertificateNotYetValid = "not-yet-valid";

std::string_view CertificateReason(CertificateCheck::Standing standing)
{
    switch (standing) {
    case CertificateCheck::Standing::NoneShown:
        return CertificateNone;
    case CertificateCheck::Standing::Expired:
        return CertificateExpired;
    case CertificateCheck::Standing::NotYetValid:
        return CertificateNotYetValid;
    case CertificateCheck::Standing::Valid:
        break;
    }
    return CertificateEnding;
}

Sample FindingSample(std::string_view part, std::string_view name, std::string_view reason, CheckState state)
{
    return {
        "part=\"" + std::string(part) + "\",name=\"" + std::string(name) + "\",reason=\"" + std::string(reason) + "\"",
        std::to_string(ExitCodeOf(state))};
}

// Each finding that is not OK, by the bounded name the JSON gives its
// reason: an alert can tell a refused port from a slow one without
// reading a text.
std::vector<Sample> Findings(const CheckOutcome& outcome)
{
    std::vector<Sample> findings;
    for (const ServiceCheck& service : outcome.Services) {
        if (service.State != CheckState::Ok) {
            const std::string_view reason =
                service.Result.Answered ? SlowReason : RowOf(ProbeReasons(), service.Result.Failure).JsonName;
            findings.push_back(FindingSample("service", service.Name, reason, service.State));
        }
    }
    for (const SignInCheck& signIn : outcome.SignIns) {
        if (signIn.State != CheckState::Ok) {
            const std::string_view reason =
                signIn.Result ? RowOf(SignInReasons(), signIn.Result->Outcome).JsonName : NotTriedReason;
            findings.push_back(FindingSample("signin", signIn.Name, reason, signIn.State));
        }
    }
    if (outcome.Relay && outcome.Relay->State != CheckState::Ok) {
        const std::string_view reason = outcome.Relay->Found.Result
                                            ? RowOf(RelayVerdicts(), outcome.Relay->Found.Result->Verdict).JsonName
                                            : NotTriedReason;
        findings.push_back(FindingSample("relay", "smtp", reason, outcome.Relay->State));
    }
    if (outcome.RoundTrip && outcome.RoundTrip->State != CheckState::Ok) {
        const std::string_view reason =
            outcome.RoundTrip->Found.Result
                ? RowOf(RoundTripOutcomes(), outcome.RoundTrip->Found.Result->Outcome).JsonName
                : NotTriedReason;
        findings.push_back(FindingSample("delivery", "pop3", reason, outcome.RoundTrip->State));
    }
    if (const auto& certificate = outcome.Certificate; certificate && certificate->State != CheckState::Ok) {
        const std::string_view reason = CertificateReason(certificate->StandingAt(outcome.CheckedAt));
        findings.push_back(FindingSample("certificate", LowerAscii(certificate->Label), reason, certificate->State));
    }
    // What a part asked for needed and did not have: UNKNOWN by itself, so
    // that an alert on the part does not take it for a part that passed.
    for (const UntoldPart& untold : outcome.Untold) {
        findings.push_back(FindingSample(PartName(untold.Part),
                                         untold.Label.empty() ? PartName(untold.Part) : LowerAscii(untold.Label),
                                         UntoldReason, untold.Line.State));
    }
    return findings;
}

// A comment holds no line break.
std::string OneLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

void AddFamily(std::string& output, std::string_view name, std::string_view help, const std::vector<Sample>& samples)
{
    if (samples.empty()) {
        return;
    }
    output.append("# HELP ").append(name).append(" ").append(help).append("\n");
    output.append("# TYPE ").append(name).append(" gauge\n");
    for (const Sample& sample : samples) {
        output.append(name);
        if (!sample.Labels.empty()) {
            output.append("{").append(sample.Labels).append("}");
        }
        output.append(" ").append(sample.Value).append("\n");
    }
}

}  // namespace

std::string PrometheusOutput(const CheckOutcome& outcome)
{
    std::string output;
    if (outcome.State == CheckState::Unknown) {
        output.append("# ").append(Prefix).append(StateWord(outcome.State)).append(StateSeparator);
        output.append(OneLine(outcome.Summary)).append("\n");
    }
    AddFamily(output, "bellwick_check_state", "The check's state: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.",
              {{"", std::to_string(ExitCodeOf(outcome.State))}});
    std::vector<Sample> up;
    std::vector<Sample> seconds;
    for (const ServiceCheck& service : outcome.Services) {
        up.push_back(ServiceSample(service.Name, service.Result.Answered ? "1" : "0"));
        if (service.Result.Answered) {
            seconds.push_back(ServiceSample(service.Name, SecondsText(service.Took, -1)));
        }
    }
    AddFamily(output, "bellwick_service_up", "Whether the service answered as the Bellwick server (1) or not (0).", up);
    AddFamily(output, "bellwick_service_response_seconds", "How long the service took to answer the probe.", seconds);
    std::vector<Sample> signIns;
    for (const SignInCheck& signIn : outcome.SignIns) {
        const bool accepted = signIn.Result && signIn.Result->Outcome == SignInOutcome::Accepted;
        signIns.push_back(ServiceSample(signIn.Name, accepted ? "1" : "0"));
    }
    AddFamily(output, "bellwick_signin_ok", "Whether the mailbox signed in at the service (1) or not (0).", signIns);
    if (outcome.Relay && outcome.Relay->Found.Result) {
        const bool closed = outcome.Relay->Found.Result->Verdict == RelayVerdict::Closed;
        AddFamily(output, "bellwick_relay_closed",
                  "Whether SMTP refused to relay for a client that did not sign in (1) or did not say so (0).",
                  {{"", closed ? "1" : "0"}});
    }
    if (outcome.RoundTrip) {
        const std::optional<std::chrono::microseconds> took = DeliverySeconds(outcome.RoundTrip->Found);
        AddFamily(output, "bellwick_delivery_ok",
                  "Whether a message sent to the mailbox was found and deleted over POP3 (1) or not (0).",
                  {{"", took ? "1" : "0"}});
        if (took) {
            AddFamily(output, "bellwick_delivery_seconds",
                      "How long a message sent to the mailbox took to be found over POP3.",
                      {{"", SecondsText(*took, -1)}});
        }
    }
    if (outcome.Dns) {
        AddFamily(output, "bellwick_dns_answered",
                  "Whether every DNS question about the domain got an answer (1) or some did not (0).",
                  {{"", outcome.Dns->EveryQuestionAnswered ? "1" : "0"}});
    }
    if (outcome.Certificate && outcome.Certificate->Expires) {
        AddFamily(output, "bellwick_admin_cert_expiry_timestamp_seconds",
                  "When the admin service's certificate stops being valid, in seconds since 1970.",
                  {{"", std::to_string(*outcome.Certificate->Expires)}});
    }
    AddFamily(output, "bellwick_finding_state",
              "Each finding that is not OK, its state (1 WARNING, 2 CRITICAL, 3 UNKNOWN) by part, name and the "
              "JSON's name of its reason.",
              Findings(outcome));
    return output;
}

}  // namespace bootwell
