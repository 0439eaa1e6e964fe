/*
 * Turns DnsFindings into the report's text lines and into a JSON object. Text goes through
 * DisplayTexts: each finding kind picks a TextId and fills its slots, and strings from the network
 * pass through EscapedText, with records also cut to a length. DnsFindingLines groups lines by
 * verdict; DnsSectionLines flattens those groups under a heading, and PublishSectionLines lists
 * the records to publish. DnsJson renders the same findings as ordered JSON, using fixed lowercase
 * names for results, reasons, destinations and actions instead of display texts.
 */
#include "app/DnsReport.h"

#include "app/DisplayTexts.h"
#include "app/StringTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace bootwell {

namespace {

using Json = nlohmann::ordered_json;

// The headings are fixed English prefixes, not display texts; Heading appends the domain and a
// colon.
constexpr std::string_view DnsHeading = "DNS for ";
constexpr std::string_view PublishHeading = "Records to publish for ";
constexpr std::string_view ListSeparator = ", ";
// A record as long as a whole UDP answer is shown whole; a longer one is cut.
constexpr std::size_t ShownRecordLimit = 450;
// Appended after cutting, so a cut record shows as 453 characters: the 450 kept plus these three
// dots.
constexpr std::string_view Cut = "...";

std::string Heading(std::string_view heading, std::string_view domain)
{
    return std::string(heading) + std::string(domain) + ":";
}

// A record from the network as a line may show it.
std::string Shown(std::string_view record)
{
    // The limit is applied to the escaped text, so escaping that lengthens a record counts toward
    // the 450.
    std::string shown = EscapedText(record);
    if (shown.size() > ShownRecordLimit) {
        shown.resize(ShownRecordLimit);
        shown += Cut;
    }
    return shown;
}

// `text` turns one item into its shown form. Items are joined with ", " and no separator before
// the first, so an empty vector gives "".
template <typename Item, typename Text>
std::string Joined(const std::vector<Item>& items, Text text)
{
    std::string joined;
    for (const Item& item : items) {
        if (!joined.empty()) {
            joined += ListSeparator;
        }
        joined += text(item);
    }
    return joined;
}

std::string AddressList(const std::vector<IpAddress>& addresses)
{
    return Joined(addresses, [](const IpAddress& address) { return address.Text(); });
}

// Each record is quoted after escaping and cutting, so a cut record reads as "...", quotes
// included.
std::string RecordList(const std::vector<std::string>& records)
{
    return Joined(records, [](const std::string& record) { return "\"" + Shown(record) + "\""; });
}

// None, TimedOut and any value not listed all fall through to the time-out text. Only Unreadable
// and ResolverFailed fill in the escaped detail.
std::string Reason(const DisplayTexts& texts, const DnsFailure& failure)
{
    const std::string detail = EscapedText(failure.Detail);
    switch (failure.Reason) {
    case NoAnswerReason::ServerFailure:
        return texts.LoadText(TextId::DnsServerFailure);
    case NoAnswerReason::Refused:
        return texts.LoadText(TextId::DnsRefused);
    case NoAnswerReason::NotImplemented:
        return texts.LoadText(TextId::DnsNotImplemented);
    case NoAnswerReason::Unreadable:
        return texts.Format(TextId::DnsUnreadable, {detail});
    case NoAnswerReason::ConnectionRefused:
        return texts.LoadText(TextId::DnsConnectionRefused);
    case NoAnswerReason::InvalidName:
        return texts.LoadText(TextId::DnsInvalidName);
    case NoAnswerReason::ResolverFailed:
        return texts.Format(TextId::DnsResolverFailed, {detail});
    case NoAnswerReason::None:
    case NoAnswerReason::TimedOut:
        break;
    }
    return texts.LoadText(TextId::DnsTimedOut);
}

// OtherMachine, NoAddress and NoAnswer all share the other-machine text. Callers handle NoAddress
// and NoAnswer with their own texts before calling this.
std::string Where(const DisplayTexts& texts, Destination where)
{
    switch (where) {
    case Destination::ThisMachine:
        return texts.LoadText(TextId::DnsThisMachine);
    case Destination::Loopback:
        return texts.LoadText(TextId::DnsLoopback);
    case Destination::CannotTell:
        return texts.LoadText(TextId::DnsCannotTellMachine);
    case Destination::OtherMachine:
    case Destination::NoAddress:
    case Destination::NoAnswer:
        break;
    }
    return texts.LoadText(TextId::DnsOtherMachine);
}

// Each case except Exchanges adds one line and returns; Exchanges falls through to one line per
// exchange, in the order held in Exchanges.
void AddMxLines(const DisplayTexts& texts, const DnsFindings& findings, std::vector<std::string>& lines)
{
    const MxFinding& mx = findings.Mx;
    switch (mx.Found) {
    case MxFinding::Kind::NoAnswer:
        lines.push_back(texts.Format(TextId::MxNoAnswer, {Reason(texts, mx.Failure)}));
        return;
    case MxFinding::Kind::NullMx:
        lines.push_back(texts.Format(TextId::MxNull, {findings.Domain}));
        return;
    case MxFinding::Kind::NoMx:
        // With no MX, the line depends on the fallback to the domain's own addresses: no answer,
        // no address, or where those addresses lead.
        if (mx.FallbackWhere == Destination::NoAnswer) {
            lines.push_back(texts.Format(TextId::MxNoneNoAnswer, {findings.Domain, Reason(texts, mx.Failure)}));
        } else if (mx.FallbackWhere == Destination::NoAddress) {
            lines.push_back(texts.Format(TextId::MxNoneNowhere, {findings.Domain}));
        } else {
            lines.push_back(texts.Format(TextId::MxNoneFallback, {findings.Domain, AddressList(mx.FallbackAddresses),
                                                                  Where(texts, mx.FallbackWhere)}));
        }
        return;
    case MxFinding::Kind::Exchanges:
        break;
    }
    for (const MxExchange& exchange : mx.Exchanges) {
        // The preference is shown as its decimal number, for example "10".
        const std::string preference = std::to_string(exchange.Preference);
        if (exchange.Where == Destination::NoAddress) {
            lines.push_back(texts.Format(TextId::MxNoAddress, {exchange.Name, preference}));
        } else if (exchange.Where == Destination::NoAnswer) {
            lines.push_back(
                texts.Format(TextId::MxExchangeNoAnswer, {exchange.Name, preference, Reason(texts, exchange.Failure)}));
        } else {
            lines.push_back(texts.Format(
                TextId::MxExchange,
                {exchange.Name, preference, AddressList(exchange.Addresses), Where(texts, exchange.Where)}));
        }
    }
}

// Why SPF fails for every sender.
std::string SpfProblem(const DisplayTexts& texts, const SpfOutcome& outcome)
{
    // Detail is shown through the record cut, since it may be a record or a name from the network.
    const std::string detail = Shown(outcome.Detail);
    switch (outcome.Why) {
    case SpfOutcome::Problem::TooManyLookups:
        return texts.LoadText(TextId::SpfTooManyLookups);
    case SpfOutcome::Problem::TooManyVoidLookups:
        return texts.LoadText(TextId::SpfTooManyVoidLookups);
    case SpfOutcome::Problem::TooManyMxNames:
        return texts.Format(TextId::SpfTooManyMxNames, {detail});
    case SpfOutcome::Problem::IncludeWithoutRecord:
        return texts.Format(TextId::SpfIncludeWithoutRecord, {detail});
    case SpfOutcome::Problem::RedirectWithoutRecord:
        return texts.Format(TextId::SpfRedirectWithoutRecord, {detail});
    case SpfOutcome::Problem::TwoRecords:
        return texts.Format(TextId::SpfTwoRecordsAt, {detail});
    case SpfOutcome::Problem::DuplicateModifier:
        return texts.Format(TextId::SpfDuplicateModifier, {detail});
    case SpfOutcome::Problem::BadRecord:
    case SpfOutcome::Problem::None:
    case SpfOutcome::Problem::NotEvaluated:
    case SpfOutcome::Problem::PublicAddressUnknown:
    case SpfOutcome::Problem::NoAnswer:
        break;
    }
    // BadRecord and every unlisted problem share the bad-term text with the detail.
    return texts.Format(TextId::SpfBadTerm, {detail});
}

// These lowercase names appear in the does-not-allow line and in the JSON; CannotTell and any
// unlisted value become "cannot-tell".
std::string_view ResultName(SpfOutcome::Result result)
{
    switch (result) {
    case SpfOutcome::Result::Pass:
        return "pass";
    case SpfOutcome::Result::Fail:
        return "fail";
    case SpfOutcome::Result::SoftFail:
        return "softfail";
    case SpfOutcome::Result::Neutral:
        return "neutral";
    case SpfOutcome::Result::None:
        return "none";
    case SpfOutcome::Result::PermError:
        return "permerror";
    case SpfOutcome::Result::TempError:
        return "temperror";
    case SpfOutcome::Result::CannotTell:
        break;
    }
    return "cannot-tell";
}

std::string SpfAddressLine(const DisplayTexts& texts, const std::string& record, const SpfAddressFinding& finding)
{
    // A finding without an address stands for the public address, shown by its display text.
    const std::string address = finding.Address ? finding.Address->Text() : texts.LoadText(TextId::SpfPublicAddress);
    const SpfOutcome& outcome = finding.Outcome;
    switch (outcome.Is) {
    case SpfOutcome::Result::Pass:
        return texts.Format(TextId::SpfAllows, {record, address});
    case SpfOutcome::Result::PermError:
        return texts.Format(TextId::SpfBrokenFor, {record, address, SpfProblem(texts, outcome)});
    case SpfOutcome::Result::TempError:
        return texts.Format(TextId::SpfNoAnswerFor,
                            {record, address, Shown(outcome.Detail), Reason(texts, outcome.Failure)});
    case SpfOutcome::Result::CannotTell:
        // CannotTell picks its text by Why: the public address being unknown, or the record not
        // evaluated.
        return texts.Format(outcome.Why == SpfOutcome::Problem::PublicAddressUnknown ? TextId::SpfPublicAddressUnknown
                                                                                     : TextId::SpfNotEvaluated,
                            {record, address, Shown(outcome.Detail)});
    case SpfOutcome::Result::Fail:
    case SpfOutcome::Result::SoftFail:
    case SpfOutcome::Result::Neutral:
    case SpfOutcome::Result::None:
        break;
    }
    // Fail, SoftFail, Neutral and None share one line that names the result, for example
    // "softfail".
    return texts.Format(TextId::SpfDoesNotAllow, {record, address, ResultName(outcome.Is)});
}

// BadRecord and Evaluated read Records.front(), so those kinds must come with at least one record.
// Evaluated gives one line per address finding, all naming the same record.
void AddSpfLines(const DisplayTexts& texts, const SpfFinding& spf, std::vector<std::string>& lines)
{
    switch (spf.Found) {
    case SpfFinding::Kind::NoAnswer:
        lines.push_back(texts.Format(TextId::SpfNoAnswer, {Reason(texts, spf.Failure)}));
        return;
    case SpfFinding::Kind::NoRecord:
        lines.push_back(texts.LoadText(TextId::SpfNone));
        return;
    case SpfFinding::Kind::TwoRecords:
        lines.push_back(
            texts.Format(TextId::SpfTwoRecords, {std::to_string(spf.Records.size()), RecordList(spf.Records)}));
        return;
    case SpfFinding::Kind::BadRecord:
        lines.push_back(
            texts.Format(TextId::SpfBadRecord, {Shown(spf.Records.front()), SpfProblem(texts, spf.Problem)}));
        return;
    case SpfFinding::Kind::Evaluated:
        break;
    }
    const std::string record = Shown(spf.Records.front());
    for (const SpfAddressFinding& finding : spf.Addresses) {
        lines.push_back(SpfAddressLine(texts, record, finding));
    }
}

// Only NoRecord and NoAnswer take the DMARC name; the record cases show the first record, cut.
void AddDmarcLines(const DisplayTexts& texts, const DmarcFinding& dmarc, std::vector<std::string>& lines)
{
    switch (dmarc.Found) {
    case DmarcFinding::Kind::NoAnswer:
        lines.push_back(texts.Format(TextId::DmarcNoAnswer, {dmarc.Name, Reason(texts, dmarc.Failure)}));
        return;
    case DmarcFinding::Kind::NoRecord:
        lines.push_back(texts.Format(TextId::DmarcNone, {dmarc.Name}));
        return;
    case DmarcFinding::Kind::TwoRecords:
        lines.push_back(texts.Format(TextId::DmarcTwoRecords,
                                     {std::to_string(dmarc.Records.size()), dmarc.Name, RecordList(dmarc.Records)}));
        return;
    case DmarcFinding::Kind::NoPolicy:
        lines.push_back(texts.Format(TextId::DmarcNoPolicy, {Shown(dmarc.Records.front())}));
        return;
    case DmarcFinding::Kind::Policy:
        break;
    }
    // Policy is passed as held, without escaping or cutting.
    lines.push_back(texts.Format(TextId::DmarcPolicy, {Shown(dmarc.Records.front()), dmarc.Policy}));
}

// `names` joins every name found, used when the address does not resolve back. ResolvesBack names
// only the confirmed name.
std::string PtrLine(const DisplayTexts& texts, const PtrFinding& ptr)
{
    const std::string address = ptr.Address.Text();
    const std::string names = Joined(ptr.Names, [](const std::string& name) { return name; });
    // A private address gets its own not-back and no-name texts.
    const bool isPublic = ptr.Address.IsPublic();
    switch (ptr.Found) {
    case PtrFinding::Kind::ResolvesBack:
        return texts.Format(TextId::PtrResolvesBack, {address, ptr.ConfirmedName, address});
    case PtrFinding::Kind::NotBack:
        return isPublic ? texts.Format(TextId::PtrNotBack, {address, names, address})
                        : texts.Format(TextId::PtrPrivateNotBack, {address, names});
    case PtrFinding::Kind::NoName:
        return texts.Format(isPublic ? TextId::PtrNone : TextId::PtrPrivateNone, {address});
    case PtrFinding::Kind::NoAnswer:
        // With no names found, the line shows the reverse name that was asked for instead.
        return texts.Format(TextId::PtrNoAnswer,
                            {address, names.empty() ? ptr.ReverseName : names, Reason(texts, ptr.Failure)});
    case PtrFinding::Kind::PublicUnknown:
        break;
    }
    return texts.LoadText(TextId::PtrPublicUnknown);
}

// The JSON form of a reason; None and TimedOut both give "timeout".
std::string_view ReasonName(NoAnswerReason reason)
{
    switch (reason) {
    case NoAnswerReason::ServerFailure:
        return "servfail";
    case NoAnswerReason::Refused:
        return "refused";
    case NoAnswerReason::NotImplemented:
        return "notimp";
    case NoAnswerReason::Unreadable:
        return "unreadable";
    case NoAnswerReason::ConnectionRefused:
        return "connection-refused";
    case NoAnswerReason::InvalidName:
        return "invalid-name";
    case NoAnswerReason::ResolverFailed:
        return "resolver-failed";
    case NoAnswerReason::None:
    case NoAnswerReason::TimedOut:
        break;
    }
    return "timeout";
}

std::string_view DestinationName(Destination where)
{
    switch (where) {
    case Destination::ThisMachine:
        return "this-machine";
    case Destination::Loopback:
        return "loopback";
    case Destination::OtherMachine:
        return "other-machine";
    case Destination::CannotTell:
        return "cannot-tell";
    case Destination::NoAddress:
        return "no-address";
    case Destination::NoAnswer:
        break;
    }
    return "no-answer";
}

std::string_view ActionName(PublishStep::Kind kind)
{
    switch (kind) {
    case PublishStep::Kind::Add:
        return "add";
    case PublishStep::Kind::Remove:
        return "remove";
    case PublishStep::Kind::AskProvider:
        return "ask-provider";
    case PublishStep::Kind::NeedsPublicAddress:
        break;
    }
    return "needs-public-address";
}

// Always an array, empty when there are no addresses, so the JSON key is present either way.
Json Addresses(const std::vector<IpAddress>& addresses)
{
    Json json = Json::array();
    for (const IpAddress& address : addresses) {
        json.push_back(address.Text());
    }
    return json;
}

// A finding's common fields; "found" is null when the question got no
// answer, and the reason then follows.
Json FindingJson(std::string_view type, std::string_view name, Json found, Verdict verdict, const DnsFailure& failure)
{
    // "found" is whatever the caller passes, null or an array. "reason" is added only when the
    // failure has a reason.
    Json json = {{"type", type}, {"name", name}, {"found", std::move(found)}, {"verdict", VerdictName(verdict)}};
    if (failure.Reason != NoAnswerReason::None) {
        json["reason"] = ReasonName(failure.Reason);
    }
    return json;
}

Json MxJson(const DnsFindings& findings)
{
    const MxFinding& mx = findings.Mx;
    // "found" is null only when the MX question got no answer; otherwise it is an array, possibly
    // empty.
    Json found = mx.Found == MxFinding::Kind::NoAnswer ? Json(nullptr) : Json::array();
    Json exchanges = Json::array();
    for (const MxExchange& exchange : mx.Exchanges) {
        // Each entry is the preference, a space and the absolute exchange name, for example "10 "
        // followed by that name.
        found.push_back(std::to_string(exchange.Preference) + " " + ZoneRecord::AbsoluteName(exchange.Name));
        exchanges.push_back({{"preference", exchange.Preference},
                             {"exchange", exchange.Name},
                             {"addresses", Addresses(exchange.Addresses)},
                             {"leadsTo", DestinationName(exchange.Where)}});
    }
    if (mx.Found == MxFinding::Kind::NullMx) {
        // A null MX is listed as the record "0 .".
        found.push_back("0 .");
    }
    Json json = FindingJson("MX", findings.Domain, std::move(found), mx.Judged,
                            mx.Found == MxFinding::Kind::NoAnswer ? mx.Failure : DnsFailure{});
    json["exchanges"] = std::move(exchanges);
    // "instead" appears only for NoMx and gives the fallback addresses with where they lead.
    if (mx.Found == MxFinding::Kind::NoMx) {
        json["instead"] = {{"addresses", Addresses(mx.FallbackAddresses)},
                           {"leadsTo", DestinationName(mx.FallbackWhere)}};
    }
    return json;
}

Json SpfJson(const DnsFindings& findings)
{
    const SpfFinding& spf = findings.Spf;
    // Unlike MX, the SPF failure is always passed, so a reason shows whenever the finding holds
    // one.
    const bool answered = spf.Found != SpfFinding::Kind::NoAnswer;
    Json json =
        FindingJson("SPF", findings.Domain, answered ? Json(spf.Records) : Json(nullptr), spf.Judged, spf.Failure);
    Json addresses = Json::array();
    for (const SpfAddressFinding& finding : spf.Addresses) {
        // An address finding for the public address has a null "address".
        addresses.push_back({{"address", finding.Address ? Json(finding.Address->Text()) : Json(nullptr)},
                             {"result", ResultName(finding.Outcome.Is)}});
    }
    json["addresses"] = std::move(addresses);
    return json;
}

Json DmarcJson(const DmarcFinding& dmarc)
{
    const bool answered = dmarc.Found != DmarcFinding::Kind::NoAnswer;
    Json json =
        FindingJson("DMARC", dmarc.Name, answered ? Json(dmarc.Records) : Json(nullptr), dmarc.Judged, dmarc.Failure);
    // An empty policy is written as null, not "".
    json["policy"] = dmarc.Policy.empty() ? Json(nullptr) : Json(dmarc.Policy);
    return json;
}

Json PtrJson(const PtrFinding& ptr)
{
    // With the public address unknown there is no address to ask about. The empty name that
    // FindingJson receives is replaced by null, and "address" is null too.
    if (ptr.Found == PtrFinding::Kind::PublicUnknown) {
        Json json = FindingJson("PTR", {}, nullptr, ptr.Judged, {});
        json["name"] = nullptr;
        json["address"] = nullptr;
        return json;
    }
    // A NoAnswer finding that still holds names counts as answered, so its names are listed rather
    // than a null "found".
    const bool answered = ptr.Found != PtrFinding::Kind::NoAnswer || !ptr.Names.empty();
    Json json =
        FindingJson("PTR", ptr.ReverseName, answered ? Json(ptr.Names) : Json(nullptr), ptr.Judged, ptr.Failure);
    json["address"] = ptr.Address.Text();
    // "resolvesBack" is null unless a name was confirmed.
    json["resolvesBack"] = ptr.ConfirmedName.empty() ? Json(nullptr) : Json(ptr.ConfirmedName);
    return json;
}

}  // namespace

// CannotTell and any unlisted verdict give "cannot-tell".
std::string_view VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Ok:
        return "ok";
    case Verdict::Missing:
        return "missing";
    case Verdict::Wrong:
        return "wrong";
    case Verdict::CannotTell:
        break;
    }
    return "cannot-tell";
}

std::string DnsSectionHeading(const DnsFindings& findings) { return Heading(DnsHeading, findings.Domain); }

// Without an answer there is a single CannotTell group with one line. Otherwise groups 0, 1 and 2
// are MX, SPF and DMARC in that order, followed by one group per PTR finding.
std::vector<DnsVerdictLines> DnsFindingLines(const DisplayTexts& texts, const DnsFindings& findings)
{
    if (!findings.Answered) {
        // An empty Server means the system's servers were asked, and the line names them by
        // display text.
        const std::string server = findings.Server.empty() ? texts.LoadText(TextId::DnsSystemServers) : findings.Server;
        return {{Verdict::CannotTell, {texts.Format(TextId::DnsNoAnswer, {server, Reason(texts, findings.Failure)})}}};
    }
    std::vector<DnsVerdictLines> groups(3);
    groups[0].Judged = findings.Mx.Judged;
    AddMxLines(texts, findings, groups[0].Lines);
    groups[1].Judged = findings.Spf.Judged;
    AddSpfLines(texts, findings.Spf, groups[1].Lines);
    groups[2].Judged = findings.Dmarc.Judged;
    AddDmarcLines(texts, findings.Dmarc, groups[2].Lines);
    for (const PtrFinding& ptr : findings.Ptr) {
        groups.push_back({ptr.Judged, {PtrLine(texts, ptr)}});
    }
    return groups;
}

std::vector<std::string> DnsSectionLines(const DisplayTexts& texts, const DnsFindings& findings)
{
    // The verdicts are dropped here; lines are moved out of each group in group order, under the
    // heading.
    std::vector<std::string> lines{DnsSectionHeading(findings)};
    for (DnsVerdictLines& group : DnsFindingLines(texts, findings)) {
        lines.insert(lines.end(), std::make_move_iterator(group.Lines.begin()),
                     std::make_move_iterator(group.Lines.end()));
    }
    return lines;
}

std::vector<std::string> PublishSectionLines(const DisplayTexts& texts, const DnsFindings& findings)
{
    // Returns no lines, not even a heading, when DNS did not answer or nothing needs publishing.
    if (!findings.Answered || findings.Publish.empty()) {
        return {};
    }
    std::vector<std::string> lines{Heading(PublishHeading, findings.Domain)};
    for (const PublishStep& step : findings.Publish) {
        switch (step.Step) {
        case PublishStep::Kind::Add:
            // A record to add is shown as its zone line alone; the other steps wrap that line in a
            // text.
            lines.push_back(step.Record.Line());
            break;
        case PublishStep::Kind::Remove:
            lines.push_back(texts.Format(TextId::PublishRemove, {step.Record.Line()}));
            break;
        case PublishStep::Kind::AskProvider:
            lines.push_back(texts.Format(TextId::PublishAskProvider, {step.Record.Line()}));
            break;
        case PublishStep::Kind::NeedsPublicAddress:
            lines.push_back(texts.Format(TextId::PublishNeedsPublicAddress,
                                         {ZoneRecord::AbsoluteName(step.Record.Name), step.Record.Type}));
            break;
        }
    }
    return lines;
}

nlohmann::ordered_json DnsJson(const DnsFindings& findings)
{
    // "server" is null when the system's servers were asked.
    Json json = {{"domain", findings.Domain},
                 {"server", findings.Server.empty() ? Json(nullptr) : Json(findings.Server)},
                 {"answered", findings.Answered}};
    Json list = Json::array();
    Json publish = Json::array();
    // Without an answer, "findings" and "publish" stay empty arrays, and "reason" (with "detail"
    // when there is one) explains why.
    if (!findings.Answered) {
        json["reason"] = ReasonName(findings.Failure.Reason);
        if (!findings.Failure.Detail.empty()) {
            json["detail"] = findings.Failure.Detail;
        }
    } else {
        list.push_back(MxJson(findings));
        list.push_back(SpfJson(findings));
        list.push_back(DmarcJson(findings.Dmarc));
        for (const PtrFinding& ptr : findings.Ptr) {
            list.push_back(PtrJson(ptr));
        }
        for (const PublishStep& step : findings.Publish) {
            publish.push_back({{"action", ActionName(step.Step)},
                               {"name", ZoneRecord::AbsoluteName(step.Record.Name)},
                               {"type", step.Record.Type},
                               {"data", step.Step == PublishStep::Kind::NeedsPublicAddress ? Json(nullptr)
                                                                                           : Json(step.Record.Data)}});
        }
    }
    json["findings"] = std::move(list);
    json["publish"] = std::move(publish);
    return json;
}

}  // namespace bootwell
