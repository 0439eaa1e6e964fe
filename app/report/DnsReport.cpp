/*
 * Turns a domain's DNS findings into report text and into a JSON value. DnsSectionLines puts a
 * fixed heading before the per-finding groups from DnsFindingLines (MX, SPF, DMARC, then one group
 * per reverse name), and adds DnsAdviceLines only when the resolver answered. PublishSectionLines
 * renders the records to publish, and DnsJson mirrors the same findings key by key. The helpers in
 * the anonymous namespace pick a TextId per finding kind and fill it through DisplayTexts::Format.
 * Text that came from the network goes through Shown, and each DnsFailure goes through Reason. No
 * state is kept: every function reads the findings and either appends to a caller's vector or
 * returns a new value.
 */
#include "app/report/DnsReport.h"

#include "app/report/DnsReasons.h"
#include "app/report/Reasons.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "probe/dns/DmarcRecord.h"
#include "text/ListText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace bootwell {

namespace {

using Json = nlohmann::ordered_json;

// The headings are fixed text built here and are not loaded from the language file.
constexpr std::string_view DnsHeading = "DNS for ";
constexpr std::string_view PublishHeading = "Records to publish for ";
// Only PublishJson uses this, splitting a step's Detail at it to rebuild the "taken" array.
constexpr std::string_view ListSeparator = ", ";
// A record as long as a whole UDP answer is shown whole; a longer one is cut.
constexpr std::size_t ShownRecordLimit = 450;
// Appended after the cut, so a shortened record is ShownRecordLimit plus three characters, 453 in
// all.
constexpr std::string_view Cut = "...";

// For example, Heading("DNS for ", "example.com") gives "DNS for example.com:".
std::string Heading(std::string_view heading, std::string_view domain)
{
    return std::string(heading) + std::string(domain) + ":";
}

// A record from the network as a line may show it.
std::string Shown(std::string_view record)
{
    // Escaping comes before measuring, so the limit counts the escaped characters rather than the
    // raw ones.
    std::string shown = EscapedText(record);
    // For example, a record that escapes to 500 characters keeps its first 450 and gets "..."
    // after them.
    if (shown.size() > ShownRecordLimit) {
        shown.resize(ShownRecordLimit);
        shown += Cut;
    }
    return shown;
}

// Maps each item to a string through text, keeping the input order, and hands the strings to
// CommaListed for joining.
template <typename Item, typename Text>
std::string Joined(const std::vector<Item>& items, Text text)
{
    std::vector<std::string> shown;
    shown.reserve(items.size());
    for (const Item& item : items) {
        shown.push_back(text(item));
    }
    return CommaListed(shown);
}

std::string AddressList(const std::vector<IpAddress>& addresses)
{
    return Joined(addresses, [](const IpAddress& address) { return address.Text(); });
}

std::string RecordList(const std::vector<std::string>& records)
{
    // Each record is escaped, cut and quoted on its own, so one long record does not shorten the
    // others.
    return Joined(records, [](const std::string& record) { return "\"" + Shown(record) + "\""; });
}

// Finds the table row whose Is equals reason and returns its JsonName; the key type is taken from
// the row's Is field.
template <typename Row, std::size_t Rows>
std::string_view JsonName(std::span<const Row, Rows> table, decltype(Row::Is) reason)
{
    return RowOf(table, reason).JsonName;
}

// The failure's detail is escaped and cut before ReasonText sees it; no arguments, system message
// or holder are passed.
std::string Reason(const DisplayTexts& texts, const DnsFailure& failure)
{
    const std::string detail = Shown(failure.Detail);
    const auto& row = RowOf(DnsFailureReasons(), failure.Reason);
    return ReasonText(texts, row, {}, {.Detail = detail, .SystemMessage = {}, .Holder = {}});
}

// Loads the display text of the table row for this Destination.
std::string Where(const DisplayTexts& texts, Destination where)
{
    return texts.LoadText(RowOf(DestinationReasons(), where).Text);
}

// "MX: example.com is an alias (CNAME) of ..., whose records these are."
void AddAliasLine(const DisplayTexts& texts, std::string_view type, std::string_view name,
                  std::string_view canonicalName, std::vector<std::string>& lines)
{
    // An empty canonical name means the name was not an alias, and then no line is added.
    if (!canonicalName.empty()) {
        lines.push_back(texts.Format(TextId::DnsAlias, {type, name, canonicalName}));
    }
}

// The checks run in order: an exchange that is an address comes first, then one without addresses,
// then one whose lookup failed; otherwise the line lists its addresses and where they lead.
std::string ExchangeLine(const DisplayTexts& texts, const MxExchange& exchange)
{
    const std::string preference = std::to_string(exchange.Preference);
    if (exchange.IsAddress) {
        return texts.Format(TextId::MxAddress, {exchange.Name, preference});
    }
    if (exchange.Where == Destination::NoAddress) {
        return texts.Format(TextId::MxNoAddress, {exchange.Name, preference});
    }
    if (exchange.Where == Destination::NoAnswer) {
        return texts.Format(TextId::MxExchangeNoAnswer, {exchange.Name, preference, Reason(texts, exchange.Failure)});
    }
    return texts.Format(TextId::MxExchange,
                        {exchange.Name, preference, AddressList(exchange.Addresses), Where(texts, exchange.Where)});
}

// The alias line always comes first. Every kind except Exchanges adds one line and returns, so the
// code after the switch runs only when there are exchanges to list.
void AddMxLines(const DisplayTexts& texts, const DnsFindings& findings, std::vector<std::string>& lines)
{
    const MxFinding& mx = findings.Mx;
    AddAliasLine(texts, "MX", findings.Domain, mx.CanonicalName, lines);
    switch (mx.Found) {
    case MxFinding::Kind::NoAnswer:
        lines.push_back(texts.Format(TextId::MxNoAnswer, {Reason(texts, mx.Failure)}));
        return;
    case MxFinding::Kind::NullMx:
        lines.push_back(texts.Format(TextId::MxNull, {findings.Domain}));
        return;
    case MxFinding::Kind::NoMx:
        // With no MX, the domain's own addresses stand in: the line tells whether their lookup
        // failed, found none, or found some and where they lead.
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
    // A null MX found beside real exchanges gets its own line, before the exchanges and with its
    // preference.
    if (mx.NullPreference) {
        lines.push_back(texts.Format(TextId::MxNullBeside, {std::to_string(*mx.NullPreference), findings.Domain}));
    }
    for (const MxExchange& exchange : mx.Exchanges) {
        lines.push_back(ExchangeLine(texts, exchange));
        if (!exchange.CanonicalName.empty()) {
            lines.push_back(texts.Format(TextId::MxAliasNote, {exchange.Name, exchange.CanonicalName}));
        }
    }
    if (mx.BackupOnly) {
        // This needs BackupOnly to be set only when some exchange has Where OtherMachine;
        // otherwise first is end() and is dereferenced. The first such exchange, in Exchanges
        // order, is the one named.
        const auto first = std::find_if(mx.Exchanges.begin(), mx.Exchanges.end(), [](const MxExchange& exchange) {
            return exchange.Where == Destination::OtherMachine;
        });
        lines.push_back(texts.Format(TextId::MxBackupOnly, {first->Name, std::to_string(first->Preference)}));
    }
}

// Why SPF fails for every sender.
std::string SpfProblem(const DisplayTexts& texts, const SpfOutcome& outcome)
{
    // Detail holds the offending term and is escaped and cut; outcome.Domain is the record's
    // domain passed as the text's argument.
    const std::string term = Shown(outcome.Detail);
    return ReasonText(texts, RowOf(SpfProblemReasons(), outcome.Why), {outcome.Domain},
                      {.Detail = term, .SystemMessage = {}, .Holder = {}});
}

std::string SpfAddressLine(const DisplayTexts& texts, const std::string& record, const SpfAddressFinding& finding)
{
    // With no address, the line names the public address through a loaded text instead of a
    // number.
    const std::string address = finding.Address ? finding.Address->Text() : texts.LoadText(TextId::SpfPublicAddress);
    const SpfOutcome& outcome = finding.Outcome;
    // Pass, PermError, TempError and CannotTell each get their own text. Fail, SoftFail, Neutral
    // and None fall through to the one "does not allow" text, which names the result by its JSON
    // name; Count adds no case of its own.
    switch (outcome.Is) {
    case SpfOutcome::Result::Pass:
        return texts.Format(TextId::SpfAllows, {record, address});
    case SpfOutcome::Result::PermError:
        return texts.Format(TextId::SpfBrokenFor, {record, address, SpfProblem(texts, outcome)});
    case SpfOutcome::Result::TempError:
        return texts.Format(TextId::SpfNoAnswerFor,
                            {record, address, Shown(outcome.Detail), Reason(texts, outcome.Failure)});
    case SpfOutcome::Result::CannotTell:
        // CannotTell uses a separate text when the public address was unknown, and the
        // not-evaluated text for any other reason.
        return texts.Format(outcome.Why == SpfOutcome::Problem::PublicAddressUnknown ? TextId::SpfPublicAddressUnknown
                                                                                     : TextId::SpfNotEvaluated,
                            {record, address, Shown(outcome.Detail)});
    case SpfOutcome::Result::Fail:
    case SpfOutcome::Result::SoftFail:
    case SpfOutcome::Result::Neutral:
    case SpfOutcome::Result::None:
    case SpfOutcome::Result::Count:
        break;
    }
    return texts.Format(TextId::SpfDoesNotAllow, {record, address, JsonName(SpfResultNames(), outcome.Is)});
}

void AddSpfLines(const DisplayTexts& texts, const DnsFindings& findings, std::vector<std::string>& lines)
{
    // The BadRecord and Evaluated paths read Records.front(), so those kinds need at least one
    // record. TwoRecords lists every record with their count.
    const SpfFinding& spf = findings.Spf;
    AddAliasLine(texts, "SPF", findings.Domain, spf.CanonicalName, lines);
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
    // Escaped and cut once here, then reused on every address line and on the every-server line.
    const std::string record = Shown(spf.Records.front());
    for (const SpfAddressFinding& finding : spf.Addresses) {
        lines.push_back(SpfAddressLine(texts, record, finding));
    }
    // Any other first character, for example "+" or the "a" of a bare "all", takes the
    // allows-every-server text.
    if (!spf.AllowsEveryServer.empty()) {
        // "?all" passes nobody: it leaves every other server neutral.
        const bool neutral = spf.AllowsEveryServer.front() == '?';
        lines.push_back(texts.Format(neutral ? TextId::SpfNeutralForEveryServer : TextId::SpfAllowsEveryServer,
                                     {record, Shown(spf.AllowsEveryServer)}));
    }
}

// Where the domain has no record: what the organisational domain's comes to.
std::string InheritedLine(const DisplayTexts& texts, const DmarcFinding& dmarc)
{
    // Dereferences Organisational without a check. AddDmarcLines checks it for NoRecord and relies
    // on Inherited for Misplaced, and DmarcJson likewise reads Organisational whenever Inherited
    // is set.
    const DmarcRecords& organisational = *dmarc.Organisational;
    switch (organisational.Found) {
    case DmarcRecords::Kind::Policy:
        // Names the organisational domain's first record and dmarc.Applied, the policy that comes
        // to apply to this name.
        return texts.Format(TextId::DmarcInherited,
                            {dmarc.Name, organisational.Name, Shown(organisational.Records.front()), dmarc.Applied});
    case DmarcRecords::Kind::NoAnswer:
        return texts.Format(TextId::DmarcOrganisationalNoAnswer,
                            {dmarc.Name, organisational.Name, Reason(texts, organisational.Failure)});
    case DmarcRecords::Kind::NoRecord:
        return texts.Format(TextId::DmarcNoneAnywhere, {dmarc.Name, organisational.Name});
    // Two records, no policy or a misplaced record at the organisational domain all lead to one
    // line that lists its records as ignored.
    case DmarcRecords::Kind::TwoRecords:
    case DmarcRecords::Kind::NoPolicy:
    case DmarcRecords::Kind::Misplaced:
        break;
    }
    return texts.Format(TextId::DmarcOrganisationalIgnored,
                        {dmarc.Name, organisational.Name, RecordList(organisational.Records)});
}

// What pct and t come to, which receivers read two ways: a policy of none
// has nothing weaker to fall back to.
void AddDmarcReadings(const DisplayTexts& texts, const DmarcFinding& dmarc, std::vector<std::string>& lines)
{
    if (DmarcRecord::Strength(dmarc.Policy) <= 0) {
        return;
    }
    const std::string weaker = DmarcRecord::Weaker(dmarc.Policy);
    // The comparison is against a default-constructed DmarcRecords, so a pct at or above that
    // default adds no line.
    if (dmarc.Percent < DmarcRecords{}.Percent) {
        const std::string percent = std::to_string(dmarc.Percent);
        lines.push_back(texts.Format(TextId::DmarcPercent, {percent, dmarc.Policy, percent, weaker, dmarc.Policy}));
    }
    if (dmarc.Testing) {
        lines.push_back(texts.Format(TextId::DmarcTesting, {weaker, dmarc.Policy, dmarc.Policy}));
    }
}

// Like the MX and SPF lines: alias line first, then every kind but Policy adds one line and
// returns. NoPolicy reads Records.front() and Misplaced reads Misplaced.front(), so those lists
// must not be empty for their kinds.
void AddDmarcLines(const DisplayTexts& texts, const DmarcFinding& dmarc, std::vector<std::string>& lines)
{
    AddAliasLine(texts, "DMARC", dmarc.Name, dmarc.CanonicalName, lines);
    switch (dmarc.Found) {
    case DmarcRecords::Kind::NoAnswer:
        lines.push_back(texts.Format(TextId::DmarcNoAnswer, {dmarc.Name, Reason(texts, dmarc.Failure)}));
        return;
    case DmarcRecords::Kind::NoRecord:
        // When the organisational domain was looked up, its outcome replaces the plain "no DMARC
        // record" line.
        lines.push_back(dmarc.Organisational ? InheritedLine(texts, dmarc)
                                             : texts.Format(TextId::DmarcNone, {dmarc.Name}));
        return;
    case DmarcRecords::Kind::TwoRecords:
        lines.push_back(texts.Format(TextId::DmarcTwoRecords,
                                     {std::to_string(dmarc.Records.size()), dmarc.Name, RecordList(dmarc.Records)}));
        return;
    case DmarcRecords::Kind::NoPolicy:
        lines.push_back(texts.Format(TextId::DmarcNoPolicy, {Shown(dmarc.Records.front())}));
        return;
    case DmarcRecords::Kind::Misplaced:
        lines.push_back(texts.Format(TextId::DmarcMisplaced, {Shown(dmarc.Misplaced.front()), dmarc.Name}));
        // A misplaced record adds the inherited line only when a policy is actually inherited.
        if (dmarc.Inherited) {
            lines.push_back(InheritedLine(texts, dmarc));
        }
        return;
    case DmarcRecords::Kind::Policy:
        break;
    }
    const std::string record = Shown(dmarc.Records.front());
    // After the policy line, AddDmarcReadings adds pct and t lines only for policies stronger than
    // none.
    lines.push_back(dmarc.NoneForReports ? texts.Format(TextId::DmarcNoneForReports, {record})
                                         : texts.Format(TextId::DmarcPolicy, {record, dmarc.Policy}));
    AddDmarcReadings(texts, dmarc, lines);
}

std::string PtrLine(const DisplayTexts& texts, const PtrFinding& ptr)
{
    const std::string address = ptr.Address.Text();
    // Reverse names are joined as they came and, unlike records, are not escaped or cut.
    const std::string names = Joined(ptr.Names, [](const std::string& name) { return name; });
    const bool isPublic = ptr.Address.IsPublic();
    switch (ptr.Found) {
    case PtrFinding::Kind::ResolvesBack:
        // The address fills two places in this text, before and after the confirmed name.
        return texts.Format(TextId::PtrResolvesBack, {address, ptr.ConfirmedName, address});
    case PtrFinding::Kind::NotBack:
        // Public and private addresses get different texts when the names do not lead back or when
        // there is no name.
        return isPublic ? texts.Format(TextId::PtrNotBack, {address, names, address})
                        : texts.Format(TextId::PtrPrivateNotBack, {address, names});
    case PtrFinding::Kind::NoName:
        return texts.Format(isPublic ? TextId::PtrNone : TextId::PtrPrivateNone, {address});
    case PtrFinding::Kind::NoAnswer:
        return texts.Format(TextId::PtrNoAnswer,
                            {address, names.empty() ? ptr.ReverseName : names, Reason(texts, ptr.Failure)});
    case PtrFinding::Kind::PublicUnknown:
        break;
    }
    // PublicUnknown has no address to name, so its line is a fixed text.
    return texts.LoadText(TextId::PtrPublicUnknown);
}

std::string PublishLine(const DisplayTexts& texts, const std::string& domain, const PublishStep& step)
{
    const std::string line = step.Record.Line();
    const PublishRow& row = RowOf(PublishActions(), step.Step);
    // A step taken at an alias's target uses the row's AtTarget text whenever the row has one,
    // whatever its Line kind; both names are made absolute first.
    if (!step.Alias.empty() && row.AtTarget != TextId::None) {
        const std::string alias = ZoneRecord::AbsoluteName(step.Alias);
        const std::string target = ZoneRecord::AbsoluteName(step.Record.Name);
        return texts.Format(row.AtTarget, {alias, target, line});
    }
    // Zone returns the record line unchanged, and CommentedZone puts it inside the row's comment
    // text; the other kinds fill the comment from the record, the domain, the detail or the SPF
    // problem.
    switch (row.Line) {
    case StepLine::Zone:
        return line;
    case StepLine::RecordComment:
        return texts.Format(row.Comment, {ZoneRecord::AbsoluteName(step.Record.Name), step.Record.Type});
    case StepLine::ProblemComment:
        return texts.Format(row.Comment, {domain, SpfProblem(texts, step.Problem)});
    case StepLine::SenderComment:
        return texts.Format(row.Comment, {step.Record.Data, ZoneRecord::AbsoluteName(step.Record.Name), step.Detail,
                                          SpfProblem(texts, step.Problem)});
    case StepLine::NamesComment:
        return texts.Format(row.Comment, {domain, step.Detail});
    case StepLine::CommentedZone:
        break;
    }
    return texts.Format(row.Comment, {line});
}

Json Addresses(const std::vector<IpAddress>& addresses)
{
    // An empty address list gives an empty array, never null.
    Json json = Json::array();
    for (const IpAddress& address : addresses) {
        json.push_back(address.Text());
    }
    return json;
}

// For example, "" becomes null and "mx.example.com" stays a string.
Json NameOrNull(std::string_view name) { return name.empty() ? Json(nullptr) : Json(name); }

// A finding's common fields; "found" is null when the question got no
// answer, and the reason then follows; "cname" is the name whose records
// were read, where the one asked for is an alias.
Json FindingJson(std::string_view type, std::string_view name, std::string_view canonicalName, Json found,
                 Verdict verdict, const DnsFailure& failure)
{
    // ordered_json keeps insertion order, so these keys appear in the output in the order written.
    Json json = {{"type", type},
                 {"name", name},
                 {"cname", NameOrNull(canonicalName)},
                 {"found", std::move(found)},
                 {"verdict", JsonName(Verdicts(), verdict)}};
    if (failure.Reason != NoAnswerReason::None) {
        json["reason"] = JsonName(DnsFailureReasons(), failure.Reason);
    }
    return json;
}

// An SPF problem's name, and where it lies: the term and the domain whose
// record holds it.
void AddProblem(Json& json, const SpfOutcome& outcome)
{
    // All three keys are written even when no problem is named, as nulls, so a consumer always
    // finds them.
    const bool named = outcome.Why != SpfOutcome::Problem::None;
    json["problem"] = named ? Json(JsonName(SpfProblemReasons(), outcome.Why)) : Json(nullptr);
    json["term"] = named ? NameOrNull(outcome.Detail) : Json(nullptr);
    json["at"] = named ? NameOrNull(outcome.Domain) : Json(nullptr);
}

Json MxJson(const DnsFindings& findings)
{
    const MxFinding& mx = findings.Mx;
    // found is null only when MX got no answer; any other kind starts an empty array. Each
    // exchange then adds "preference name": for example, preference 10 gives "10 " followed by the
    // exchange's absolute name.
    Json found = mx.Found == MxFinding::Kind::NoAnswer ? Json(nullptr) : Json::array();
    Json exchanges = Json::array();
    for (const MxExchange& exchange : mx.Exchanges) {
        found.push_back(std::to_string(exchange.Preference) + " " + ZoneRecord::AbsoluteName(exchange.Name));
        exchanges.push_back({{"preference", exchange.Preference},
                             {"exchange", exchange.Name},
                             {"cname", NameOrNull(exchange.CanonicalName)},
                             {"isAddress", exchange.IsAddress},
                             {"addresses", Addresses(exchange.Addresses)},
                             {"leadsTo", JsonName(DestinationReasons(), exchange.Where)}});
    }
    if (mx.NullPreference) {
        // The null MX is listed last, as its preference followed by " .".
        found.push_back(std::to_string(*mx.NullPreference) + " .");
    }
    Json json = FindingJson("MX", findings.Domain, mx.CanonicalName, std::move(found), mx.Judged,
                            mx.Found == MxFinding::Kind::NoAnswer ? mx.Failure : DnsFailure{});
    json["exchanges"] = std::move(exchanges);
    json["backupOnly"] = mx.BackupOnly;
    // "instead" holds the domain's own addresses that mail falls back to, and appears only when
    // there is no MX.
    if (mx.Found == MxFinding::Kind::NoMx) {
        json["instead"] = {{"addresses", Addresses(mx.FallbackAddresses)},
                           {"leadsTo", JsonName(DestinationReasons(), mx.FallbackWhere)}};
    }
    return json;
}

Json SpfJson(const DnsFindings& findings)
{
    const SpfFinding& spf = findings.Spf;
    const bool answered = spf.Found != SpfFinding::Kind::NoAnswer;
    // Unlike MX, SPF hands over spf.Failure whatever its kind, so FindingJson decides from the
    // failure's reason alone.
    Json json = FindingJson("SPF", findings.Domain, spf.CanonicalName, answered ? Json(spf.Records) : Json(nullptr),
                            spf.Judged, spf.Failure);
    Json addresses = Json::array();
    for (const SpfAddressFinding& finding : spf.Addresses) {
        // The address is null where the finding has none, as when the public address was not
        // known.
        Json address = {{"address", finding.Address ? Json(finding.Address->Text()) : Json(nullptr)},
                        {"result", JsonName(SpfResultNames(), finding.Outcome.Is)}};
        AddProblem(address, finding.Outcome);
        addresses.push_back(std::move(address));
    }
    json["addresses"] = std::move(addresses);
    json["allowsEveryServer"] = NameOrNull(spf.AllowsEveryServer);
    // The record's own problem goes on the top level; each address's problem goes on its own
    // entry.
    AddProblem(json, spf.Problem);
    return json;
}

Json DmarcJson(const DmarcFinding& dmarc)
{
    const bool answered = dmarc.Found != DmarcRecords::Kind::NoAnswer;
    Json json = FindingJson("DMARC", dmarc.Name, dmarc.CanonicalName, answered ? Json(dmarc.Records) : Json(nullptr),
                            dmarc.Judged, dmarc.Failure);
    json["misplaced"] = dmarc.Misplaced;
    json["policy"] = NameOrNull(dmarc.Applied);
    json["noneForReports"] = dmarc.NoneForReports;
    json["percent"] = dmarc.Percent;
    json["testing"] = dmarc.Testing;
    json["organisationalDomain"] = NameOrNull(dmarc.OrganisationalDomain);
    // Reads Organisational only when Inherited is set, so inheritance needs an organisational
    // lookup.
    json["inheritedFrom"] = dmarc.Inherited ? Json(dmarc.Organisational->Name) : Json(nullptr);
    // Writes the organisational lookup's reason to "reason", replacing any reason FindingJson
    // wrote from dmarc.Failure.
    if (dmarc.Organisational && dmarc.Organisational->Found == DmarcRecords::Kind::NoAnswer) {
        json["reason"] = JsonName(DnsFailureReasons(), dmarc.Organisational->Failure.Reason);
    }
    return json;
}

Json PtrJson(const PtrFinding& ptr)
{
    // With the public address unknown, nothing was asked: name and address become null over the
    // empty name FindingJson wrote.
    if (ptr.Found == PtrFinding::Kind::PublicUnknown) {
        Json json = FindingJson("PTR", {}, {}, nullptr, ptr.Judged, {});
        json["name"] = nullptr;
        json["address"] = nullptr;
        return json;
    }
    // A NoAnswer that still holds names reports them as found, not null.
    const bool answered = ptr.Found != PtrFinding::Kind::NoAnswer || !ptr.Names.empty();
    Json json =
        FindingJson("PTR", ptr.ReverseName, {}, answered ? Json(ptr.Names) : Json(nullptr), ptr.Judged, ptr.Failure);
    json["address"] = ptr.Address.Text();
    json["resolvesBack"] = NameOrNull(ptr.ConfirmedName);
    return json;
}

Json PublishJson(const PublishStep& step)
{
    const PublishRow& row = RowOf(PublishActions(), step.Step);
    // Only steps that are zone lines, plain or commented, carry data; comment-only steps get null.
    const bool zoneLine = row.Line == StepLine::Zone || row.Line == StepLine::CommentedZone;
    Json json = {{"action", row.JsonName},
                 {"name", ZoneRecord::AbsoluteName(step.Record.Name)},
                 {"type", step.Record.Type},
                 {"data", zoneLine ? Json(step.Record.Data) : Json(nullptr)},
                 {"alias", step.Alias.empty() ? Json(nullptr) : Json(ZoneRecord::AbsoluteName(step.Alias))}};
    if (row.Line == StepLine::ProblemComment) {
        AddProblem(json, step.Problem);
    }
    if (row.Line == StepLine::NamesComment) {
        Json taken = Json::array();
        // For example, Detail "a, b" gives "a" (end 1, next at 3) and then "b" (end clamped to 4,
        // next at 6). An empty Detail gives an empty array, and a trailing separator adds no empty
        // entry.
        for (std::size_t at = 0; at < step.Detail.size();) {
            const std::size_t end = std::min(step.Detail.find(ListSeparator, at), step.Detail.size());
            taken.push_back(step.Detail.substr(at, end - at));
            at = end + ListSeparator.size();
        }
        json["taken"] = std::move(taken);
    }
    if (row.Line == StepLine::SenderComment) {
        json["sender"] = step.Record.Data;
        json["senderTerm"] = step.Detail;
        AddProblem(json, step.Problem);
    }
    return json;
}

}  // namespace

std::string DnsSectionHeading(const DnsFindings& findings) { return Heading(DnsHeading, findings.Domain); }

std::vector<DnsVerdictLines> DnsFindingLines(const DisplayTexts& texts, const DnsFindings& findings)
{
    // An unanswered resolver gives one CannotTell group holding one line; an empty server name
    // means the system's resolvers.
    if (!findings.Answered) {
        const std::string server = findings.Server.empty() ? texts.LoadText(TextId::DnsSystemServers) : findings.Server;
        return {{Verdict::CannotTell, {texts.Format(TextId::DnsNoAnswer, {server, Reason(texts, findings.Failure)})}}};
    }
    // Groups 0 to 2 are always MX, SPF and DMARC in that order; each reverse-name finding then
    // appends one group of one line.
    std::vector<DnsVerdictLines> groups(3);
    groups[0].Judged = findings.Mx.Judged;
    AddMxLines(texts, findings, groups[0].Lines);
    groups[1].Judged = findings.Spf.Judged;
    AddSpfLines(texts, findings, groups[1].Lines);
    groups[2].Judged = findings.Dmarc.Judged;
    AddDmarcLines(texts, findings.Dmarc, groups[2].Lines);
    for (const PtrFinding& ptr : findings.Ptr) {
        groups.push_back({ptr.Judged, {PtrLine(texts, ptr)}});
    }
    return groups;
}

std::vector<std::string> DnsSectionLines(const DisplayTexts& texts, const DnsFindings& findings)
{
    std::vector<std::string> lines{DnsSectionHeading(findings)};
    // The groups are temporaries, so their lines are moved in rather than copied.
    for (DnsVerdictLines& group : DnsFindingLines(texts, findings)) {
        lines.insert(lines.end(), std::make_move_iterator(group.Lines.begin()),
                     std::make_move_iterator(group.Lines.end()));
    }
    // Advice is left out for an unanswered resolver, whose section is the single no-answer line.
    if (findings.Answered) {
        const std::vector<std::string> advice = DnsAdviceLines(texts, findings);
        lines.insert(lines.end(), advice.begin(), advice.end());
    }
    return lines;
}

std::vector<std::string> DnsAdviceLines(const DisplayTexts& texts, const DnsFindings& findings)
{
    std::vector<std::string> lines;
    // Does not check Answered itself; DnsSectionLines does that. Names are escaped and cut, and
    // About is too for every kind but SharedPreference, whose About and Value go in as they are.
    for (const DnsAdvice& advice : findings.Advice) {
        const std::string names = Joined(advice.Names, [](const std::string& name) { return Shown(name); });
        const TextId text = RowOf(AdviceKinds(), advice.Is).Text;
        switch (advice.Is) {
        case DnsAdvice::Kind::SharedPreference:
            lines.push_back(texts.Format(text, {advice.About, advice.Value, names}));
            break;
        case DnsAdvice::Kind::PastTenthLookup:
            lines.push_back(texts.Format(text, {Shown(advice.About), advice.Value}));
            break;
        case DnsAdvice::Kind::ReverseNames:
        case DnsAdvice::Kind::TagCase:
            lines.push_back(texts.Format(text, {Shown(advice.About), names}));
            break;
        case DnsAdvice::Kind::Count:
            break;
        }
    }
    return lines;
}

std::vector<std::string> PublishSectionLines(const DisplayTexts& texts, const DnsFindings& findings)
{
    // An unanswered resolver or an empty publish list gives no lines, not even the heading.
    if (!findings.Answered || findings.Publish.empty()) {
        return {};
    }
    std::vector<std::string> lines{Heading(PublishHeading, findings.Domain)};
    for (const PublishStep& step : findings.Publish) {
        lines.push_back(PublishLine(texts, findings.Domain, step));
    }
    return lines;
}

nlohmann::ordered_json DnsJson(const DnsFindings& findings)
{
    // findings, advice and publish are always written, as empty arrays when the resolver did not
    // answer, and advice is written before publish.
    Json json = {{"domain", findings.Domain}, {"server", NameOrNull(findings.Server)}, {"answered", findings.Answered}};
    Json list = Json::array();
    Json publish = Json::array();
    Json advised = Json::array();
    if (!findings.Answered) {
        json["reason"] = JsonName(DnsFailureReasons(), findings.Failure.Reason);
        // Here the detail goes out whole and unescaped, unlike the cut and escaped detail of the
        // text lines.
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
            publish.push_back(PublishJson(step));
        }
        for (const DnsAdvice& advice : findings.Advice) {
            advised.push_back({{"kind", RowOf(AdviceKinds(), advice.Is).JsonName},
                               {"about", advice.About},
                               {"value", NameOrNull(advice.Value)},
                               {"names", advice.Names}});
        }
    }
    json["findings"] = std::move(list);
    json["advice"] = std::move(advised);
    json["publish"] = std::move(publish);
    return json;
}

}  // namespace bootwell
