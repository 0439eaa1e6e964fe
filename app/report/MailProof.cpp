/*
 * Turns the relay and round-trip mail findings into check lines, each carrying a CheckState, and
 * into JSON values. Constant tables map each verdict, outcome, send stage and AUTH offer to its
 * JSON name and to a state or display text; a static_assert after each table fails the build if
 * OneRowPerValue rejects it. RowOf looks rows up for both the lines and the JSON, so a state or
 * name changes in one table for both outputs. RoundTripLines can raise a delivered message's state
 * from the caller's time limits, and DeliverySeconds hands the measured delivery time on.
 */
#include "app/report/MailProof.h"

#include "app/report/ProbeLines.h"
#include "app/report/Reasons.h"
#include "app/texts/DisplayTexts.h"
#include "text/SecondsText.h"

#include <nlohmann/json.hpp>

#include <array>

namespace bootwell {

namespace {

using Json = nlohmann::ordered_json;

// Seconds in a line are read by people: milliseconds are enough.
constexpr int LineDecimals = 3;
// Divides Took's microseconds for the JSON "seconds": for example, 1,234,567 µs gives 1.234567.
constexpr double MicrosecondsPerSecond = 1e6;

// Only an open relay is Critical; the three verdicts that could not settle the question only warn.
constexpr auto RelayRows = std::to_array<ProofRow<RelayVerdict>>({
    {RelayVerdict::Closed, "closed", CheckState::Ok},
    {RelayVerdict::Relays, "relays", CheckState::Critical},
    {RelayVerdict::CannotTell, "cannot-tell", CheckState::Warning},
    {RelayVerdict::NoAnswer, "no-answer", CheckState::Warning},
    {RelayVerdict::NotUnderstood, "not-understood", CheckState::Warning},
});
static_assert(OneRowPerValue(RelayRows));

// Delivered starts as Ok, but RoundTripLines may raise it from the time limits. A busy maildrop is
// Unknown, a message left undeleted warns, and every other failure is Critical.
constexpr auto RoundTripRows = std::to_array<ProofRow<RoundTripOutcome>>({
    {RoundTripOutcome::Delivered, "delivered", CheckState::Ok},
    {RoundTripOutcome::SendRefused, "send-refused", CheckState::Critical},
    {RoundTripOutcome::NotArrived, "not-arrived", CheckState::Critical},
    {RoundTripOutcome::NotDeleted, "not-deleted", CheckState::Warning},
    {RoundTripOutcome::MaildropBusy, "maildrop-busy", CheckState::Unknown},
    {RoundTripOutcome::SignInRefused, "sign-in-refused", CheckState::Critical},
    {RoundTripOutcome::NoAnswer, "no-answer", CheckState::Critical},
    {RoundTripOutcome::NotUnderstood, "not-understood", CheckState::Critical},
});
static_assert(OneRowPerValue(RoundTripRows));

struct StageRow {
    SendStage Is;
    std::string_view JsonName;
    TextId Text;
};

// JsonName goes into the JSON "stage", and Text is loaded to name the stage in the refused line.
constexpr auto StageRows = std::to_array<StageRow>({
    {SendStage::Greeting, "greeting", TextId::SendStageGreeting},
    {SendStage::Hello, "ehlo", TextId::SendStageHello},
    {SendStage::SignIn, "auth", TextId::SendStageSignIn},
    {SendStage::Mail, "mail", TextId::SendStageMail},
    {SendStage::Recipient, "rcpt", TextId::SendStageRecipient},
    {SendStage::Data, "data", TextId::SendStageData},
    {SendStage::Message, "message", TextId::SendStageMessage},
});
static_assert(OneRowPerValue(StageRows));

struct AuthRow {
    AuthOffer Is;
    std::string_view JsonName;
};

// AUTH offers have JSON names only; the lines pick their own texts.
constexpr auto AuthRows = std::to_array<AuthRow>({
    {AuthOffer::Offered, "offered"},
    {AuthOffer::OnlyAfterTls, "after-tls"},
    {AuthOffer::NotOffered, "not-offered"},
    {AuthOffer::NotAsked, "not-asked"},
});
static_assert(OneRowPerValue(AuthRows));

std::string SourceText(const DisplayTexts& texts, const RelayFinding& relay)
{
    return relay.Source.empty() ? texts.LoadText(TextId::RelaySourceLoopback)
                                : texts.Format(TextId::RelaySourceOwn, {relay.Source});
}

std::string Seconds(std::chrono::microseconds took) { return SecondsText(took, LineDecimals); }

}  // namespace

RowsByValue<ProofRow<RelayVerdict>> RelayVerdicts() { return RelayRows; }

RowsByValue<ProofRow<RoundTripOutcome>> RoundTripOutcomes() { return RoundTripRows; }

std::vector<CheckLine> RelayLines(const DisplayTexts& texts, const RelayFinding& relay)
{
    // With no result, nothing is added at all, unlike a round trip that was not tried, which still
    // gives an Unknown line.
    if (!relay.Result) {
        return {};
    }
    const RelayResult& result = *relay.Result;
    const std::string port = std::to_string(relay.Port);
    const std::string source = SourceText(texts, relay);
    // The table's state is used for the verdict line only; the AUTH lines below carry their own
    // states.
    const CheckState state = RowOf(RelayVerdicts(), result.Verdict).State;
    std::vector<CheckLine> lines;
    switch (result.Verdict) {
    case RelayVerdict::Closed:
        lines.push_back({state, texts.Format(TextId::RelayClosed, {relay.Host, port, source})});
        break;
    case RelayVerdict::Relays:
        lines.push_back({state, texts.Format(TextId::RelayOpenButRequired, {source})});
        break;
    case RelayVerdict::CannotTell:
        lines.push_back(
            {state, texts.Format(TextId::RelayCannotTell, {relay.Host, port, source, result.Sender, result.Answer})});
        break;
    case RelayVerdict::NotUnderstood:
        lines.push_back({state, texts.Format(TextId::RelayNotUnderstood, {relay.Host, port})});
        break;
    case RelayVerdict::NoAnswer:
        lines.push_back({state, texts.Format(TextId::RelayNoAnswer,
                                             {ReasonLine(texts, "SMTP", relay.Host, relay.Port, result.Why)})});
        break;
    case RelayVerdict::Count:
        break;
    }
    // AUTH not offered adds a warning and AUTH only after TLS adds an Ok line; Offered and
    // NotAsked add nothing.
    if (result.Auth == AuthOffer::NotOffered) {
        lines.push_back({CheckState::Warning, texts.Format(TextId::RelayAuthNotOffered, {relay.Host, port})});
    } else if (result.Auth == AuthOffer::OnlyAfterTls) {
        lines.push_back({CheckState::Ok, texts.Format(TextId::RelayAuthAfterTls, {relay.Host, port})});
    }
    return lines;
}

std::vector<CheckLine> RoundTripLines(const DisplayTexts& texts, const RoundTripFinding& roundTrip,
                                      std::optional<TimeRange> warning, std::optional<TimeRange> critical)
{
    if (!roundTrip.Result) {
        return {{CheckState::Unknown, texts.LoadText(TextId::RoundTripNotTried)}};
    }
    const RoundTripResult& result = *roundTrip.Result;
    CheckState state = RowOf(RoundTripOutcomes(), result.Outcome).State;
    std::vector<CheckLine> lines;
    switch (result.Outcome) {
    case RoundTripOutcome::Delivered: {
        const std::string took = Seconds(result.Took);
        std::string line = texts.Format(TextId::RoundTripDelivered, {roundTrip.Address, took});
        // Critical is checked before warning and the loop stops at the first limit that alerts, so
        // a time past both limits is Critical. The line is then replaced by the slow or at-limit
        // text, chosen by AtLimitToo.
        for (const auto& [limit, limitState] :
             {std::pair{critical, CheckState::Critical}, std::pair{warning, CheckState::Warning}}) {
            if (limit && limit->Alerts(result.Took)) {
                state = limitState;
                line = texts.Format(limit->AtLimitToo ? TextId::CheckDeliveryAtLimit : TextId::CheckDeliverySlow,
                                    {roundTrip.Address, took, SecondsText(limit->Limit, -1)});
                break;
            }
        }
        lines.push_back({state, std::move(line)});
        // The signed-in note appears only for a delivered message, after its timing line.
        if (result.SentSignedIn) {
            lines.push_back({CheckState::Ok, texts.LoadText(TextId::RoundTripSentSignedIn)});
        }
        break;
    }
    case RoundTripOutcome::SendRefused: {
        const StageRow& stage = RowOf(StageRows, result.Stage);
        lines.push_back(
            {state, texts.Format(TextId::RoundTripRefused, {roundTrip.SmtpHost, std::to_string(roundTrip.SmtpPort),
                                                            texts.LoadText(stage.Text), result.Answer})});
        break;
    }
    case RoundTripOutcome::NotArrived:
        lines.push_back({state, texts.Format(TextId::RoundTripNotArrived, {roundTrip.Address, Seconds(result.Took)})});
        break;
    case RoundTripOutcome::NotDeleted:
        lines.push_back({state, texts.Format(TextId::RoundTripNotDeleted, {result.Answer})});
        break;
    case RoundTripOutcome::MaildropBusy:
        lines.push_back({state, texts.Format(TextId::RoundTripMaildropBusy, {result.Answer})});
        break;
    case RoundTripOutcome::SignInRefused:
        lines.push_back({state, texts.Format(TextId::RoundTripSignInRefused,
                                             {roundTrip.Pop3Host, std::to_string(roundTrip.Pop3Port), result.Answer})});
        break;
    case RoundTripOutcome::NotUnderstood:
        lines.push_back({state, texts.LoadText(TextId::RoundTripNotUnderstood)});
        break;
    case RoundTripOutcome::NoAnswer: {
        // The reason names the service that failed to answer, POP3 or SMTP, with that service's
        // host and port.
        const bool pop3 = result.At == Service::Pop3;
        const std::string reason =
            ReasonLine(texts, pop3 ? "POP3" : "SMTP", pop3 ? roundTrip.Pop3Host : roundTrip.SmtpHost,
                       pop3 ? roundTrip.Pop3Port : roundTrip.SmtpPort, result.Why);
        lines.push_back({state, texts.Format(TextId::RoundTripNoAnswer, {reason})});
        break;
    }
    case RoundTripOutcome::Count:
        break;
    }
    // Removed earlier messages add an Ok line whatever the outcome was.
    if (result.EarlierRemoved > 0) {
        lines.push_back(
            {CheckState::Ok, texts.Format(TextId::RoundTripEarlier, {std::to_string(result.EarlierRemoved)})});
    }
    return lines;
}

Json RelayJson(const RelayFinding& relay)
{
    Json json = {{"tested", true},
                 {"host", relay.Host},
                 {"port", relay.Port},
                 {"source", relay.Source.empty() ? Json("127.0.0.1") : Json(relay.Source)}};
    // Not tried gives only the verdict, with no auth, sender or answer keys.
    if (!relay.Result) {
        json["verdict"] = "not-tried";
        return json;
    }
    const RelayResult& result = *relay.Result;
    json["verdict"] = RowOf(RelayVerdicts(), result.Verdict).JsonName;
    if (!result.Sender.empty()) {
        json["sender"] = result.Sender;
    }
    if (!result.Answer.empty()) {
        json["answer"] = result.Answer;
    }
    json["auth"] = RowOf(AuthRows, result.Auth).JsonName;
    // The probe's failure reason is written only for the no-answer verdict.
    if (result.Verdict == RelayVerdict::NoAnswer) {
        json["reason"] = RowOf(ProbeReasons(), result.Why.Failure).JsonName;
    }
    return json;
}

Json RelayOpenAsAskedJson() { return {{"tested", false}, {"verdict", "open-as-asked"}}; }

Json RoundTripJson(const RoundTripFinding& roundTrip)
{
    Json json = {{"address", roundTrip.Address}};
    if (!roundTrip.Result) {
        json["outcome"] = "not-tried";
        return json;
    }
    const RoundTripResult& result = *roundTrip.Result;
    json["outcome"] = RowOf(RoundTripOutcomes(), result.Outcome).JsonName;
    if (result.Outcome == RoundTripOutcome::SendRefused) {
        json["stage"] = RowOf(StageRows, result.Stage).JsonName;
    }
    if (!result.Answer.empty()) {
        json["answer"] = result.Answer;
    }
    // Seconds appear only where a time was measured: on delivery, and on waiting in vain.
    if (result.Outcome == RoundTripOutcome::Delivered || result.Outcome == RoundTripOutcome::NotArrived) {
        json["seconds"] = static_cast<double>(result.Took.count()) / MicrosecondsPerSecond;
    }
    json["sentSignedIn"] = result.SentSignedIn;
    json["earlierRemoved"] = result.EarlierRemoved;
    if (result.Outcome == RoundTripOutcome::NoAnswer) {
        json["reason"] = RowOf(ProbeReasons(), result.Why.Failure).JsonName;
    }
    return json;
}

std::optional<std::chrono::microseconds> DeliverySeconds(const RoundTripFinding& roundTrip)
{
    // Gives a time only for a delivered message, as the measured microseconds; any other outcome
    // or no result gives nullopt.
    if (!roundTrip.Result || roundTrip.Result->Outcome != RoundTripOutcome::Delivered) {
        return std::nullopt;
    }
    return roundTrip.Result->Took;
}

}  // namespace bootwell
