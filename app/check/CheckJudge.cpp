/*
 * Turns a collected check outcome into states, lines, a summary and a headline. JudgeCheck judges
 * the parts in a fixed order: services, sign-ins, relay, round trip, certificate, DNS, then the
 * parts that could not be told. Each part gets its State and its line or lines, and each state is
 * folded into the whole's State with Worse, so the whole only ever gets worse. The summary and
 * headline are built only after every part is judged, because both read those states. A whole that
 * is OK lists what passed; anything else lists the problems, worst first, with the headline
 * trimmed to the room HeadlineRoom gives and the rest counted.
 */
#include "app/check/CheckJudge.h"

#include "app/check/PluginOutput.h"

#include "app/report/DnsReasons.h"
#include "app/report/DnsReport.h"
#include "app/report/MailProof.h"
#include "app/report/ProbeLines.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "text/UtcTime.h"

#include <algorithm>
#include <cstdio>

namespace bootwell {

namespace {

// DaysUntil divides by this fixed 86,400, so every day counts as exactly that many seconds.
constexpr std::int64_t SecondsPerDay = 24 * 60 * 60;
// Seconds in a line are read by people: milliseconds are enough.
constexpr int LineDecimals = 3;
// PartSeparator joins the summary's parts; ListSeparator joins the sign-in labels and the
// headline's parts.
constexpr std::string_view PartSeparator = "; ";
constexpr std::string_view ListSeparator = ", ";

// A service that did not answer is CRITICAL with the probe's reason, whatever the thresholds say.
// Otherwise the critical range is tried before the warning range, and the first one that alerts
// decides, so a time both ranges alert on is CRITICAL. A service with neither range, or with
// ranges that do not alert, is OK.
void JudgeService(const DisplayTexts& texts, const CheckThresholds& thresholds, ServiceCheck& service)
{
    const std::string port = std::to_string(service.Port);
    if (!service.Result.Answered) {
        service.State = CheckState::Critical;
        service.Line = ReasonLine(texts, service.Label, service.Host, service.Port, service.Result);
        return;
    }
    const std::string took = SecondsText(service.Took, LineDecimals);
    for (const auto& [limit, state] : {std::pair{thresholds.CriticalFor(service.Id), CheckState::Critical},
                                       {thresholds.WarningFor(service.Id), CheckState::Warning}}) {
        if (limit && limit->Alerts(service.Took)) {
            service.State = state;
            // The line shows the limit's own seconds, and its wording depends on whether the range
            // also alerts at the limit itself (AtLimitToo).
            service.Line = texts.Format(limit->AtLimitToo ? TextId::CheckServiceAtLimit : TextId::CheckServiceSlow,
                                        {service.Label, service.Host, port, took, SecondsText(limit->Limit, -1)});
            return;
        }
    }
    service.State = CheckState::Ok;
    service.Line = texts.Format(TextId::CheckServiceAnswered, {service.Label, service.Host, port, took});
}

// No result means the sign-in was never tried, because its service did not answer, and that is
// CRITICAL. A result is OK only when its outcome is Accepted; every other outcome is CRITICAL.
void JudgeSignIn(const DisplayTexts& texts, SignInCheck& signIn)
{
    if (!signIn.Result) {
        signIn.State = CheckState::Critical;
        signIn.Line =
            texts.Format(TextId::CheckSignInNotTried, {signIn.Label, signIn.Host, std::to_string(signIn.Port)});
        return;
    }
    const bool accepted = signIn.Result->Outcome == SignInOutcome::Accepted;
    signIn.State = accepted ? CheckState::Ok : CheckState::Critical;
    // A failure names the sign-in, not the service alone: beside the
    // service's own line, which says it answered, "POP3 ...: no answer
    // within the time-out" would read as the service's.
    const std::string label = texts.Format(TextId::CheckSignInLabel, {std::string(signIn.Label)});
    // Only the copy gets the sign-in label, so signIn.Label keeps the bare label that
    // PassedSummary joins into its list.
    SignInFinding named = signIn;
    if (!accepted) {
        named.Label = label;
    }
    signIn.Line = SignInLine(texts, named);
}

// "2027-12-14 09:30:15 UTC": the same on every machine and platform.
std::string UtcText(std::int64_t secondsSince1970)
{
    const UtcTime time = UtcTime::Of(secondsSince1970);
    // snprintf never writes past these 64 bytes; with a four-digit year the text is 23 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC", time.Year, time.Month, time.Day, time.Hours,
                  time.Minutes, time.Seconds);
    return text;
}

// NoneShown is handled before Expires is dereferenced, and a handshake without a certificate is a
// WARNING, not CRITICAL. Every other standing sets DaysLeft from Expires, which the summary and
// headline read later.
void JudgeCertificate(const DisplayTexts& texts, const CheckThresholds& thresholds, std::int64_t checkedAt,
                      CertificateCheck& certificate)
{
    const std::string port = std::to_string(certificate.Port);
    const std::string_view label = certificate.Label;
    const std::string_view host = certificate.Host;
    const CertificateCheck::Standing standing = certificate.StandingAt(checkedAt);
    if (standing == CertificateCheck::Standing::NoneShown) {
        certificate.State = CheckState::Warning;
        certificate.Line = texts.Format(TextId::CheckCertificateNone, {label, host, port});
        return;
    }
    certificate.DaysLeft = DaysUntil(*certificate.Expires, checkedAt);
    const std::string end = UtcText(*certificate.Expires);
    // Expired and NotYetValid are CRITICAL whatever the day thresholds are. NoneShown cannot reach
    // this switch, but it is listed so the switch covers every standing.
    switch (standing) {
    case CertificateCheck::Standing::Expired:
        certificate.State = CheckState::Critical;
        certificate.Line = texts.Format(TextId::CheckCertificateExpired, {label, host, port, end});
        return;
    case CertificateCheck::Standing::NotYetValid:
        certificate.State = CheckState::Critical;
        certificate.Line = texts.Format(TextId::CheckCertificateNotYetValid,
                                        {label, host, port, UtcText(*certificate.ValidFrom), end});
        return;
    case CertificateCheck::Standing::NoneShown:
    case CertificateCheck::Standing::Valid:
        break;
    }
    // Critical days are tested first, and both tests use <. With CertificateDays 30 and critical
    // days 7: 6 days left is CRITICAL, 10 is WARNING, and 30 is OK.
    certificate.State = certificate.DaysLeft < thresholds.CertificateCriticalDays ? CheckState::Critical
                        : certificate.DaysLeft < thresholds.CertificateDays       ? CheckState::Warning
                                                                                  : CheckState::Ok;
    certificate.Line =
        texts.Format(TextId::CheckCertificateValid, {label, host, port, end, std::to_string(certificate.DaysLeft)});
}

// Whether a finding's question, or one it led to, went without an answer:
// then the check could not tell, and another check may (the verdict's row,
// Verdicts(), gives the state either way).
bool Unanswered(const MxFinding& mx)
{
    // An MX answer still counts as unanswered when any of its exchanges' own lookups got no
    // answer.
    return mx.Found == MxFinding::Kind::NoAnswer ||
           std::any_of(mx.Exchanges.begin(), mx.Exchanges.end(),
                       [](const MxExchange& exchange) { return exchange.Where == Destination::NoAnswer; });
}

bool Unanswered(const SpfFinding& spf)
{
    return spf.Found == SpfFinding::Kind::NoAnswer ||
           std::any_of(spf.Addresses.begin(), spf.Addresses.end(), [](const SpfAddressFinding& address) {
               // A TempError on any address, SPF's result for a transient lookup failure, counts
               // the same as no answer.
               return address.Outcome.Is == SpfOutcome::Result::TempError;
           });
}

// For each group of DnsFindingLines, in its order (MX, SPF, DMARC, each
// reverse name; or one group for a resolver that did not answer), whether
// its question went without an answer.
std::vector<bool> UnansweredGroups(const DnsFindings& findings)
{
    if (!findings.Answered) {
        return {true};
    }
    // Example: MX, SPF, DMARC and two reverse names give five entries, in the same order as the
    // groups of lines.
    std::vector<bool> groups{Unanswered(findings.Mx), Unanswered(findings.Spf),
                             findings.Dmarc.Found == DmarcFinding::Kind::NoAnswer};
    for (const PtrFinding& ptr : findings.Ptr) {
        groups.push_back(ptr.Found == PtrFinding::Kind::NoAnswer);
    }
    return groups;
}

// A verdict's row holds two states, one for an answered question and one for an unanswered one;
// the flag picks between them.
CheckState DnsState(Verdict verdict, bool unanswered)
{
    const VerdictRow& row = RowOf(Verdicts(), verdict);
    return unanswered ? row.Unanswered : row.Answered;
}

// Each finding's lines after the section's fixed heading, so that each line
// says which domain it speaks of.
void JudgeDns(const DisplayTexts& texts, DnsCheckResult& dns)
{
    const std::string heading = DnsSectionHeading(dns.Findings);
    const std::vector<DnsVerdictLines> groups = DnsFindingLines(texts, dns.Findings);
    std::vector<bool> unanswered = UnansweredGroups(dns.Findings);
    // Should the groups ever be others than the findings above, a verdict
    // that cannot be told is taken for one without an answer: never OK.
    if (unanswered.size() != groups.size()) {
        unanswered.assign(groups.size(), true);
    }
    // dns.State only gets worse from OK over the groups, and EveryQuestionAnswered stays true only
    // if no group was unanswered. Verdicts and Lines are appended to, never cleared.
    dns.State = CheckState::Ok;
    dns.EveryQuestionAnswered = true;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const CheckState state = DnsState(groups[i].Judged, unanswered[i]);
        dns.EveryQuestionAnswered = dns.EveryQuestionAnswered && !unanswered[i];
        dns.State = Worse(dns.State, state);
        dns.Verdicts.push_back(state);
        for (const std::string& line : groups[i].Lines) {
            // Each line of a group takes that group's state and is prefixed with the heading.
            dns.Lines.push_back({state, heading + " " + line});
        }
    }
}

void JudgeUntold(const DisplayTexts& texts, UntoldPart& untold)
{
    untold.Line.State = CheckState::Unknown;
    // Only a part that needed a service's answer names the service.
    untold.Line.Text = untold.Label.empty()
                           ? texts.LoadText(untold.Why)
                           : texts.Format(untold.Why, {untold.Label, untold.Host, std::to_string(untold.Port)});
}

// A line as a part of the summary: without its full stop.
std::string AsPart(std::string_view line)
{
    // Only one trailing full stop is dropped: "Slow." becomes "Slow", and an empty line stays
    // empty.
    if (!line.empty() && line.back() == '.') {
        line.remove_suffix(1);
    }
    return std::string(line);
}

void Append(std::string& summary, std::string_view part, std::string_view separator = PartSeparator)
{
    // The separator goes only between parts, so the first part has none: "A" then "B" gives "A;
    // B".
    if (!summary.empty()) {
        summary += separator;
    }
    summary += part;
}

// What passed, in short, when everything did.
std::string PassedSummary(const DisplayTexts& texts, const CheckOutcome& outcome)
{
    // Starting at 0 does no harm: with no services, the services part is skipped.
    std::chrono::microseconds slowest{0};
    for (const ServiceCheck& service : outcome.Services) {
        slowest = std::max(slowest, service.Took);
    }
    std::string summary;
    if (!outcome.Services.empty()) {
        summary = texts.Format(TextId::CheckSummaryServices,
                               {std::to_string(outcome.Services.size()), SecondsText(slowest, LineDecimals)});
    }
    if (!outcome.SignIns.empty()) {
        std::string labels;
        for (const SignInCheck& signIn : outcome.SignIns) {
            // Labels are joined by ", ", and the whole list then becomes one part of the summary.
            labels += labels.empty() ? "" : ListSeparator;
            labels += signIn.Label;
        }
        Append(summary, texts.Format(TextId::CheckSummarySignedIn, {labels}));
    }
    if (outcome.Certificate) {
        Append(summary, texts.Format(TextId::CheckSummaryCertificate, {std::to_string(outcome.Certificate->DaysLeft)}));
    }
    if (outcome.Dns) {
        Append(summary, texts.Format(TextId::CheckSummaryDns, {outcome.Dns->Findings.Domain}));
    }
    // A part whose lines alone say what passed: the relay, the round trip.
    if (summary.empty()) {
        // Reached only with no services, sign-ins, certificate or DNS. Each line of Lines() then
        // becomes a part, without its full stop.
        for (const CheckLine& line : outcome.Lines()) {
            Append(summary, AsPart(line.Text));
        }
    }
    return summary;
}

// What is wrong, the critical first, then what could not be told, each
// line once.
std::string ProblemSummary(const CheckOutcome& outcome)
{
    // Lines() is read once and scanned three times, once per state in this order, and OK lines
    // match no pass. Example: Warning A, Critical B, Unknown C give "B; A; C".
    const std::vector<CheckLine> lines = outcome.Lines();
    std::string summary;
    for (const CheckState state : {CheckState::Critical, CheckState::Warning, CheckState::Unknown}) {
        for (const CheckLine& line : lines) {
            if (line.State == state) {
                Append(summary, AsPart(line.Text));
            }
        }
    }
    return summary;
}

// One piece of the headline, with the state that decides where it sorts among the others.
struct HeadlinePart {
    CheckState State = CheckState::Ok;
    std::string Text;
};

template <typename Item, typename Predicate>
std::size_t CountOf(const std::vector<Item>& items, Predicate predicate)
{
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), predicate));
}

// A count of those that are not as they should be, and the worst state
// among them; nothing when all are.
template <typename Item, typename Predicate>
void AddCounted(const DisplayTexts& texts, TextId id, const std::vector<Item>& items, Predicate counted,
                std::vector<HeadlinePart>& parts)
{
    // The total passed to the text is the size of the whole list, not just the items the predicate
    // takes. Example: of three services, one down and one slow give "1 of 3" in each part, each
    // with the worst state among the items it counted.
    CheckState worst = CheckState::Ok;
    std::size_t count = 0;
    for (const Item& item : items) {
        if (counted(item) && item.State != CheckState::Ok) {
            worst = Worse(worst, item.State);
            ++count;
        }
    }
    if (count > 0) {
        parts.push_back({worst, texts.Format(id, {std::to_string(count), std::to_string(items.size())})});
    }
}

// The days wording is used only for a valid certificate, which reaches here only when too few days
// are left.
std::string CertificateHeadline(const DisplayTexts& texts, const CertificateCheck& certificate, std::int64_t now)
{
    switch (certificate.StandingAt(now)) {
    case CertificateCheck::Standing::NoneShown:
        return texts.LoadText(TextId::HeadlineCertificateNone);
    case CertificateCheck::Standing::Expired:
        return texts.LoadText(TextId::HeadlineCertificateExpired);
    case CertificateCheck::Standing::NotYetValid:
        return texts.LoadText(TextId::HeadlineCertificateNotYetValid);
    case CertificateCheck::Standing::Valid:
        break;
    }
    return texts.Format(TextId::HeadlineCertificateEnding, {std::to_string(certificate.DaysLeft)});
}

// The predicates split each list so that no item is counted twice: services by whether they
// answered, sign-ins by whether they were tried. Relay, round trip and certificate add a part only
// when not OK, each untold part always adds one, and DNS adds counts of its WARNING and UNKNOWN
// verdicts.
std::vector<HeadlinePart> ProblemParts(const DisplayTexts& texts, const CheckOutcome& outcome)
{
    std::vector<HeadlinePart> parts;
    AddCounted(
        texts, TextId::HeadlineServicesDown, outcome.Services,
        [](const ServiceCheck& service) { return !service.Result.Answered; }, parts);
    AddCounted(
        texts, TextId::HeadlineServicesSlow, outcome.Services,
        [](const ServiceCheck& service) { return service.Result.Answered; }, parts);
    AddCounted(
        texts, TextId::HeadlineSignInsNotTried, outcome.SignIns,
        [](const SignInCheck& signIn) { return !signIn.Result; }, parts);
    AddCounted(
        texts, TextId::HeadlineSignInsFailed, outcome.SignIns,
        [](const SignInCheck& signIn) { return signIn.Result.has_value(); }, parts);
    if (outcome.Relay && outcome.Relay->State != CheckState::Ok) {
        parts.push_back({outcome.Relay->State, texts.LoadText(TextId::HeadlineRelayFailed)});
    }
    if (outcome.RoundTrip && outcome.RoundTrip->State != CheckState::Ok) {
        parts.push_back({outcome.RoundTrip->State, texts.LoadText(TextId::HeadlineRoundTripFailed)});
    }
    if (const auto& certificate = outcome.Certificate; certificate && certificate->State != CheckState::Ok) {
        parts.push_back({certificate->State, CertificateHeadline(texts, *certificate, outcome.CheckedAt)});
    }
    for (const UntoldPart& untold : outcome.Untold) {
        parts.push_back({untold.Line.State, texts.Format(TextId::HeadlinePartUntold, {PartName(untold.Part)})});
    }
    if (outcome.Dns) {
        for (const auto& [state, id] : {std::pair{CheckState::Warning, TextId::HeadlineDnsWarnings},
                                        {CheckState::Unknown, TextId::HeadlineDnsUnanswered}}) {
            // DNS verdicts are counted only at WARNING and UNKNOWN, and a count of zero adds no
            // part.
            const auto count = std::count(outcome.Dns->Verdicts.begin(), outcome.Dns->Verdicts.end(), state);
            if (count > 0) {
                parts.push_back({state, texts.Format(id, {std::to_string(count)})});
            }
        }
    }
    // The critical first, then the warnings, then what could not be told.
    std::stable_sort(parts.begin(), parts.end(), [](const HeadlinePart& a, const HeadlinePart& b) {
        // The sort is stable, so parts of the same state keep the order they were added in. a
        // sorts before b only when its state is strictly worse.
        return a.State != b.State && Worse(a.State, b.State) == a.State;
    });
    return parts;
}

// Called only when the whole is OK, so every part carries OK and nothing needs sorting.
std::vector<HeadlinePart> PassedParts(const DisplayTexts& texts, const CheckOutcome& outcome)
{
    std::chrono::microseconds slowest{0};
    for (const ServiceCheck& service : outcome.Services) {
        slowest = std::max(slowest, service.Took);
    }
    std::vector<HeadlinePart> parts;
    if (!outcome.Services.empty()) {
        parts.push_back({CheckState::Ok,
                         texts.Format(TextId::HeadlineServicesUp,
                                      {std::to_string(outcome.Services.size()), SecondsText(slowest, LineDecimals)})});
    }
    if (!outcome.SignIns.empty()) {
        parts.push_back(
            {CheckState::Ok, texts.Format(TextId::HeadlineSignInsOk, {std::to_string(outcome.SignIns.size())})});
    }
    if (outcome.RoundTrip) {
        // The round trip adds a part only when DeliverySeconds finds a time in it.
        if (const std::optional<std::chrono::microseconds> took = DeliverySeconds(outcome.RoundTrip->Found)) {
            parts.push_back(
                {CheckState::Ok, texts.Format(TextId::HeadlineDelivered, {SecondsText(*took, LineDecimals)})});
        }
    }
    if (outcome.Certificate) {
        parts.push_back({CheckState::Ok, texts.Format(TextId::HeadlineCertificateDays,
                                                      {std::to_string(outcome.Certificate->DaysLeft)})});
    }
    if (outcome.Dns) {
        parts.push_back({CheckState::Ok, texts.LoadText(TextId::HeadlineDnsOk)});
    }
    // The relay closed, as it should be, is worth words only where it is
    // all the line has to say.
    if (outcome.Relay && parts.empty()) {
        parts.push_back({CheckState::Ok, texts.LoadText(TextId::HeadlineRelayClosed)});
    }
    return parts;
}

// As many parts as the first line has room for, the rest counted: the
// first always, so that the line never says nothing.
std::string Headline(const DisplayTexts& texts, CheckState state, const std::vector<HeadlinePart>& parts)
{
    // room is compared with the strings' byte sizes.
    const std::size_t room = HeadlineRoom(state);
    std::string headline;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string longer = headline;
        Append(longer, parts[i].Text, ListSeparator);
        const std::size_t left = parts.size() - i - 1;
        std::string withRest = longer;
        if (left > 0) {
            Append(withRest, texts.Format(TextId::HeadlineMore, {std::to_string(left)}), ListSeparator);
        }
        // A part is kept only if the line still fits with a count of the parts left after it, and
        // the first part is always kept. Example: with parts A, B, C and room for "A" alone, at B
        // the text "A, B, 1 more" is too long, so the result is "A" followed by a count of 2 for B
        // and C. The count itself is never measured against room.
        if (i > 0 && withRest.size() > room) {
            Append(headline, texts.Format(TextId::HeadlineMore, {std::to_string(parts.size() - i)}), ListSeparator);
            return headline;
        }
        headline = std::move(longer);
    }
    return headline;
}

// A proof's state is its worst line's.
template <typename Proof>
void Judge(const std::vector<CheckLine>& lines, Proof& proof, CheckState& whole)
{
    // A proof with no lines is OK, and the whole's state only gets worse.
    proof.State = CheckState::Ok;
    for (const CheckLine& line : lines) {
        proof.State = Worse(proof.State, line.State);
    }
    whole = Worse(whole, proof.State);
}

}  // namespace

// Every part is judged before the summary and headline, which read their states, lines and
// DaysLeft. The thresholds are copied into the outcome so it carries the limits it was judged by.
void JudgeCheck(const DisplayTexts& texts, const CheckThresholds& thresholds, CheckOutcome& outcome)
{
    outcome.Thresholds = thresholds;
    outcome.State = CheckState::Ok;
    for (ServiceCheck& service : outcome.Services) {
        JudgeService(texts, thresholds, service);
        outcome.State = Worse(outcome.State, service.State);
    }
    for (SignInCheck& signIn : outcome.SignIns) {
        JudgeSignIn(texts, signIn);
        outcome.State = Worse(outcome.State, signIn.State);
    }
    if (outcome.Relay) {
        // The assignment stores the lines in the relay and passes the stored lines on, so Judge
        // reads the same lines the outcome keeps.
        Judge(outcome.Relay->Lines = RelayLines(texts, outcome.Relay->Found), *outcome.Relay, outcome.State);
    }
    if (outcome.RoundTrip) {
        // The round trip's lines are judged against the delivery ranges, not the services' ranges.
        Judge(outcome.RoundTrip->Lines = RoundTripLines(texts, outcome.RoundTrip->Found, thresholds.DeliveryWarning,
                                                        thresholds.DeliveryCritical),
              *outcome.RoundTrip, outcome.State);
    }
    if (outcome.Certificate) {
        JudgeCertificate(texts, thresholds, outcome.CheckedAt, *outcome.Certificate);
        outcome.State = Worse(outcome.State, outcome.Certificate->State);
    }
    if (outcome.Dns) {
        JudgeDns(texts, *outcome.Dns);
        outcome.State = Worse(outcome.State, outcome.Dns->State);
    }
    for (UntoldPart& untold : outcome.Untold) {
        JudgeUntold(texts, untold);
        outcome.State = Worse(outcome.State, untold.Line.State);
    }
    // Only a whole that is OK gets the passed summary and headline; UNKNOWN alone counts as a
    // problem.
    const bool passed = outcome.State == CheckState::Ok;
    outcome.Summary = passed ? PassedSummary(texts, outcome) : ProblemSummary(outcome);
    outcome.Headline =
        Headline(texts, outcome.State, passed ? PassedParts(texts, outcome) : ProblemParts(texts, outcome));
}

std::int64_t DaysUntil(std::int64_t end, std::int64_t now)
{
    // Example: a left of 86,399 gives 0, 172,800 gives 2, and -3,600 gives -((3,600 + 86,399) /
    // 86,400) = -1.
    const std::int64_t left = end - now;
    // Rounded down, also below 0: a certificate that ended an hour ago has
    // -1 days left, not 0.
    return left >= 0 ? left / SecondsPerDay : -((-left + SecondsPerDay - 1) / SecondsPerDay);
}

}  // namespace bootwell
