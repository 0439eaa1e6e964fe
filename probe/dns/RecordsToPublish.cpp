#include "probe/dns/RecordsToPublish.h"

#include "domain/DomainName.h"
#include "probe/dns/DmarcRecord.h"
#include "probe/dns/DnsName.h"
#include "probe/dns/SpfCheck.h"
#include "probe/dns/SpfRepair.h"

#include <algorithm>
#include <utility>

namespace bootwell {

namespace {

// The policy a new DMARC record asks for, unless one in force is stronger.
constexpr std::string_view DefaultDmarcPolicy = "quarantine";
constexpr uint16_t DefaultPreference = 10;

using Kind = PublishStep::Kind;

// The mail records as they will be once the steps are taken, and the
// senders whose records the steps take away.
struct MailAfter {
    std::vector<MxRecord> Exchanges;
    std::string Host;
    std::vector<IpAddress> HostAddresses;
    std::vector<SpfSender> Dropped;
};

// A host whose records go: its public addresses may have sent mail that
// SPF let through, by its name (which keeps them) or by the address.
void DropSenders(std::string_view host, const std::vector<IpAddress>& addresses, bool byName, MailAfter& after)
{
    for (const IpAddress& address : addresses) {
        if (!address.IsPublic()) {
            continue;
        }
        const std::string term = byName ? "a:" + std::string(host)
                                        : (address.Kind() == IpAddress::Family::V4 ? "ip4:" : "ip6:") + address.Text();
        after.Dropped.push_back({address, std::string(host), term});
    }
}

PublishStep Step(Kind kind, ZoneRecord record)
{
    PublishStep step;
    step.Step = kind;
    step.Record = std::move(record);
    return step;
}

std::string_view AddressType(const IpAddress& address)
{
    return address.Kind() == IpAddress::Family::V4 ? "A" : "AAAA";
}

ZoneRecord MxRecordOf(std::string_view domain, uint16_t preference, std::string_view exchange)
{
    return {std::string(domain), "MX", std::to_string(preference) + " " + ZoneRecord::AbsoluteName(exchange)};
}

ZoneRecord TxtRecordOf(std::string_view name, std::string_view text)
{
    return {std::string(name), "TXT", ZoneRecord::QuotedText(text)};
}

// A record to remove, as it is published: its strings split where they are.
ZoneRecord PublishedTxtRecord(std::string_view name, const std::vector<std::string>& strings)
{
    return {std::string(name), "TXT", ZoneRecord::QuotedStrings(strings)};
}

ZoneRecord AddressRecordOf(std::string_view name, const IpAddress& address)
{
    return {std::string(name), AddressType(address), address.Text()};
}

bool Unreachable(Destination where)
{
    return where == Destination::Loopback || where == Destination::Private || where == Destination::OwnPrivate ||
           where == Destination::NoAddress;
}

// Whether mail reaches this machine through an existing exchange, or
// through one named as the mail host (whose addresses can be put right).
bool Served(const MxFinding& mx, const MailHost& host)
{
    return std::any_of(mx.Exchanges.begin(), mx.Exchanges.end(), [&](const MxExchange& exchange) {
        return !exchange.IsAddress && (exchange.Where == Destination::ThisMachine || exchange.Name == host.Name);
    });
}

// The mail host is today's exchange and an alias: the alias gives way to
// this machine's address, and the name it led to is left as it is.
bool ReplacesAlias(const MailHost& host) { return host.Holds && !host.Holds->CanonicalName.empty(); }

void PublishMx(const DnsFindings& findings, const MailHost& host, std::vector<PublishStep>& steps, MailAfter& after)
{
    const MxFinding& mx = findings.Mx;
    if (mx.Judged != Verdict::Missing && mx.Judged != Verdict::Wrong) {
        return;
    }
    const bool served = Served(mx, host);
    // Another machine's exchange gives way only to a mail host that takes
    // its place: without one, mail would go nowhere.
    const bool replaced = !served && !host.Name.empty();
    for (const MxExchange& exchange : mx.Exchanges) {
        const bool ours = !host.Name.empty() && exchange.Name == host.Name;
        const bool dropped = exchange.IsAddress || (Unreachable(exchange.Where) && !ours) ||
                             (replaced && exchange.Where == Destination::OtherMachine);
        const ZoneRecord record = MxRecordOf(findings.Domain, exchange.Preference, exchange.Name);
        if (dropped) {
            steps.push_back(Step(Kind::Remove, record));
            if (!exchange.IsAddress) {
                DropSenders(exchange.CanonicalName.empty() ? exchange.Name : exchange.CanonicalName, exchange.Addresses,
                            true, after);
            }
        } else if (!exchange.CanonicalName.empty() && !(ours && ReplacesAlias(host))) {
            // The same host, named as an MX must name it.
            steps.push_back(Step(Kind::Remove, record));
            steps.push_back(Step(Kind::Add, MxRecordOf(findings.Domain, exchange.Preference, exchange.CanonicalName)));
            after.Exchanges.push_back({exchange.Preference, exchange.CanonicalName});
        } else {
            after.Exchanges.push_back({exchange.Preference, exchange.Name});
        }
    }
    if (mx.NullPreference) {
        steps.push_back(Step(Kind::Remove, MxRecordOf(findings.Domain, *mx.NullPreference, "")));
    }
    if (!served && !replaced) {
        PublishStep step = Step(Kind::NoMailHost, {findings.Domain, "MX", {}});
        for (const std::string& taken : host.Taken) {
            step.Detail += (step.Detail.empty() ? "" : ", ") + ZoneRecord::AbsoluteName(taken);
        }
        steps.push_back(std::move(step));
    } else if (replaced) {
        steps.push_back(Step(Kind::Add, MxRecordOf(findings.Domain, DefaultPreference, host.Name)));
        after.Exchanges.push_back({DefaultPreference, host.Name});
    }
}

// This machine's public addresses at the name, beside those it holds;
// where it has none, the step names the address that cannot be known.
void PublishAddresses(const std::string& name, const std::vector<IpAddress>& ours, const std::vector<IpAddress>& holds,
                      std::vector<PublishStep>& steps, MailAfter& after)
{
    if (ours.empty()) {
        const bool hasPublic =
            std::any_of(holds.begin(), holds.end(), [](const IpAddress& address) { return address.IsPublic(); });
        if (!hasPublic) {
            steps.push_back(Step(Kind::NeedsPublicAddress, {name, "A", {}}));
        }
        return;
    }
    for (const IpAddress& address : ours) {
        if (std::find(holds.begin(), holds.end(), address) == holds.end()) {
            steps.push_back(Step(Kind::Add, AddressRecordOf(name, address)));
            after.HostAddresses.push_back(address);
        }
    }
}

// The mail host's address records: this machine's public addresses, and
// none that leads elsewhere; an alias there gives way to them.
void PublishMailHost(const MailHost& host, const ThisMachine& machine, std::vector<PublishStep>& steps,
                     MailAfter& after)
{
    const std::vector<IpAddress> ours = machine.PublicAddresses();
    const NameAddresses& found = *host.Holds;
    after.Host = host.Name;
    if (ReplacesAlias(host)) {
        steps.push_back(Step(Kind::Remove, {host.Name, "CNAME", ZoneRecord::AbsoluteName(found.CanonicalName)}));
        DropSenders(found.CanonicalName, found.Addresses, true, after);
        PublishAddresses(host.Name, ours, {}, steps, after);
        return;
    }
    for (const IpAddress& address : found.Addresses) {
        // Only our public addresses belong there; without one of ours, only
        // an address the world cannot reach is surely wrong.
        const bool ourPublic = std::find(ours.begin(), ours.end(), address) != ours.end();
        const bool unreachable = address.IsLoopback() || address.IsPrivate() || address.IsLinkLocal();
        if (ours.empty() ? unreachable : !ourPublic) {
            steps.push_back(Step(Kind::Remove, AddressRecordOf(host.Name, address)));
            DropSenders(host.Name, {address}, false, after);
        } else {
            after.HostAddresses.push_back(address);
        }
    }
    PublishAddresses(host.Name, ours, found.Addresses, steps, after);
}

DnsAnswer RecordsAnswer()
{
    DnsAnswer answer;
    answer.Result = DnsAnswer::Outcome::Records;
    return answer;
}

// The answers as they will be once the mail records are put right.
AnswerBook Published(const AnswerBook& book, const DnsFindings& findings, const MailAfter& after)
{
    AnswerBook published = book;
    if (findings.Mx.Judged != Verdict::Missing && findings.Mx.Judged != Verdict::Wrong) {
        return published;
    }
    DnsAnswer exchanges = RecordsAnswer();
    exchanges.Exchanges = after.Exchanges;
    published.Add(DnsQuestion::For(findings.Domain, RecordType::Mx), std::move(exchanges));
    if (!after.Host.empty()) {
        DnsAnswer v4 = RecordsAnswer();
        DnsAnswer v6 = RecordsAnswer();
        for (const IpAddress& address : after.HostAddresses) {
            (address.Kind() == IpAddress::Family::V4 ? v4 : v6).Addresses.push_back(address);
        }
        published.Add(DnsQuestion::For(after.Host, RecordType::A), std::move(v4));
        published.Add(DnsQuestion::For(after.Host, RecordType::Aaaa), std::move(v6));
    }
    return published;
}

// The senders that SPF let pass before the steps; nothing while an answer
// that tells is still to come.
std::optional<std::vector<SpfSender>> PassedBefore(const DnsFindings& findings, const std::vector<SpfSender>& dropped,
                                                   AnswerBook& book)
{
    if (findings.Spf.Found != SpfFinding::Kind::Evaluated) {
        return std::vector<SpfSender>{};
    }
    AnswerBook trial = book;
    std::vector<SpfSender> passed;
    bool known = true;
    for (const SpfSender& sender : dropped) {
        const auto outcome = CheckSpfHost(findings.Domain, sender.Address, trial);
        known = known && outcome.has_value();
        if (outcome && outcome->Is == SpfOutcome::Result::Pass) {
            passed.push_back(sender);
        }
    }
    for (const DnsQuestion& question : trial.TakeNeeded()) {
        book.Want(question);
    }
    if (!known) {
        return std::nullopt;
    }
    return passed;
}

// False while an answer the new record needs is still to come. A record
// that is right is edited only to keep the senders that passed before.
bool PublishSpf(const DnsFindings& findings, const ThisMachine& machine, AnswerBook& published,
                const std::vector<SpfSender>& senders, std::vector<PublishStep>& steps)
{
    const SpfFinding& spf = findings.Spf;
    const bool keepSenders = spf.Judged == Verdict::Ok && !senders.empty();
    if (spf.Judged != Verdict::Missing && spf.Judged != Verdict::Wrong && !keepSenders) {
        return true;
    }
    const auto repair = SpfRepair::For(spf, findings.Domain, machine, published, senders);
    if (!repair) {
        return false;
    }
    for (const SpfSender& sender : repair->WouldFail) {
        PublishStep step = Step(Kind::SenderWouldFail, AddressRecordOf(sender.Name, sender.Address));
        step.Problem = repair->Problem;
        step.Detail = sender.Term;
        steps.push_back(std::move(step));
    }
    if (!repair->Record) {
        PublishStep step = Step(Kind::FixByHand, {findings.Domain, "TXT", {}});
        step.Problem = repair->Problem;
        steps.push_back(std::move(step));
        return true;
    }
    if (spf.Records.size() == 1 && spf.Records.front() == *repair->Record) {
        return true;
    }
    for (const std::vector<std::string>& strings : spf.Strings) {
        steps.push_back(Step(Kind::Remove, PublishedTxtRecord(findings.Domain, strings)));
    }
    steps.push_back(Step(Kind::Add, TxtRecordOf(findings.Domain, *repair->Record)));
    return true;
}

// The strongest policy the records ask for, in force or not: for the
// domain itself (p), or for its subdomains (sp, else p).
std::string StrongestPolicy(const std::vector<std::string>& records, bool forSubdomains)
{
    std::string strongest;
    for (const std::string& text : records) {
        const DmarcRecord record = *DmarcRecord::Parse(text);
        const std::string& policy =
            forSubdomains && !record.SubdomainPolicy.empty() ? record.SubdomainPolicy : record.Policy;
        if (DmarcRecord::Strength(policy) > DmarcRecord::Strength(strongest)) {
            strongest = policy;
        }
    }
    return strongest;
}

void PublishDmarc(const DnsFindings& findings, std::vector<PublishStep>& steps)
{
    const DmarcFinding& dmarc = findings.Dmarc;
    if (dmarc.Judged != Verdict::Missing && dmarc.Judged != Verdict::Wrong) {
        return;
    }
    // The record kept is the one that asks for most; the others' tags join
    // it. A misplaced one is read as its owner meant it.
    std::vector<std::string> texts = dmarc.Records;
    for (const std::string& misplaced : dmarc.Misplaced) {
        texts.push_back(*DmarcRecord::VersionFirst(misplaced));
    }
    DmarcRecord kept;
    std::vector<DmarcRecord::Tag> others;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        DmarcRecord record = *DmarcRecord::Parse(texts[i]);
        if (i > 0 && DmarcRecord::Strength(record.Policy) <= DmarcRecord::Strength(kept.Policy)) {
            others.insert(others.end(), record.Tags.begin(), record.Tags.end());
            continue;
        }
        others.insert(others.end(), kept.Tags.begin(), kept.Tags.end());
        kept = std::move(record);
    }
    // A valid policy the owner chose stays; one that is not becomes the
    // default, or the strongest one asked for here or, for subdomains, by
    // the organisational domain: a new record never asks for less.
    std::string policy = kept.Valid() ? kept.Policy : std::string(DefaultDmarcPolicy);
    std::vector<std::string> strongest{StrongestPolicy(texts, false)};
    if (dmarc.Organisational) {
        strongest.push_back(StrongestPolicy(dmarc.Organisational->Records, true));
    }
    for (const std::string& stronger : strongest) {
        if (DmarcRecord::Strength(stronger) > DmarcRecord::Strength(policy)) {
            policy = stronger;
        }
    }
    for (const auto* published : {&dmarc.Strings, &dmarc.MisplacedStrings}) {
        for (const std::vector<std::string>& strings : *published) {
            steps.push_back(Step(Kind::Remove, PublishedTxtRecord(dmarc.Name, strings)));
        }
    }
    steps.push_back(Step(Kind::Add, TxtRecordOf(dmarc.Name, kept.WithPolicy(policy, others))));
}

// The reverse name should be the name mail goes to: an exchange that leads
// here, else the mail host.
std::string ReverseTarget(const MxFinding& mx, const MailHost& host)
{
    for (const MxExchange& exchange : mx.Exchanges) {
        if (exchange.Where == Destination::ThisMachine && !exchange.IsAddress) {
            return exchange.CanonicalName.empty() ? exchange.Name : exchange.CanonicalName;
        }
    }
    return host.Name;
}

// The addresses the name will have once the steps are taken, where the
// findings tell: the mail host's, or an exchange's.
std::optional<std::vector<IpAddress>> AddressesAfter(std::string_view name, const DnsFindings& findings,
                                                     const MailAfter& after)
{
    if (!after.Host.empty() && name == after.Host) {
        return after.HostAddresses;
    }
    for (const MxExchange& exchange : findings.Mx.Exchanges) {
        const std::string& host = exchange.CanonicalName.empty() ? exchange.Name : exchange.CanonicalName;
        if (!exchange.IsAddress && host == name) {
            return exchange.Addresses;
        }
    }
    return std::nullopt;
}

bool InDomain(std::string_view name, std::string_view domain)
{
    return name == domain ||
           (name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.');
}

// A reverse name must lead back: whoever runs the address is asked for it,
// and where the name it is to give is the domain's own, the name gets the
// address too.
void PublishPtr(const DnsFindings& findings, const MailHost& host, const MailAfter& after,
                std::vector<PublishStep>& steps)
{
    const std::string target = ReverseTarget(findings.Mx, host);
    const auto targetAddresses = AddressesAfter(target, findings, after);
    for (const PtrFinding& ptr : findings.Ptr) {
        if ((ptr.Judged != Verdict::Missing && ptr.Judged != Verdict::Wrong) || !ptr.Address.IsPublic()) {
            continue;
        }
        const bool known = targetAddresses && std::find(targetAddresses->begin(), targetAddresses->end(),
                                                        ptr.Address) != targetAddresses->end();
        if (targetAddresses && !known && InDomain(target, findings.Domain)) {
            steps.push_back(Step(Kind::Add, AddressRecordOf(target, ptr.Address)));
        }
        // A reverse name that already names the mail host (or its alias)
        // comes right with the host's address records.
        const auto names = [&](std::string_view name) {
            return std::find(ptr.Names.begin(), ptr.Names.end(), name) != ptr.Names.end();
        };
        if (!target.empty() && !names(target)) {
            steps.push_back(Step(Kind::AskProvider, {ptr.ReverseName, "PTR", ZoneRecord::AbsoluteName(target)}));
        }
    }
}

// Nothing may stand beside an alias (RFC 1034 section 3.6.2): a step at a
// name that is one is a step at the end of its chain, where that is a name
// of the domain; at another domain's name it is a request to whoever runs
// it, which the steps do not take. An alias the steps remove is no alias
// for the steps after it.
void EditAtChainEnds(const AnswerBook& book, std::string_view domain, std::vector<PublishStep>& steps)
{
    std::vector<std::string> removedAliases;
    for (PublishStep& step : steps) {
        const bool zoneStep = step.Step == Kind::Add || step.Step == Kind::Remove || step.Step == Kind::AskProvider ||
                              step.Step == Kind::NeedsPublicAddress;
        if (!zoneStep ||
            std::find(removedAliases.begin(), removedAliases.end(), step.Record.Name) != removedAliases.end()) {
            continue;
        }
        if (step.Step == Kind::Remove && step.Record.Type == "CNAME") {
            removedAliases.push_back(step.Record.Name);
            continue;
        }
        auto canonical = book.CanonicalName(step.Record.Name);
        if (!canonical) {
            continue;
        }
        if (!InDomain(*canonical, domain) && (step.Step == Kind::Add || step.Step == Kind::Remove)) {
            step.Step = step.Step == Kind::Add ? Kind::AskOwnerAdd : Kind::AskOwnerRemove;
        }
        step.Alias = std::exchange(step.Record.Name, std::move(*canonical));
    }
}

}  // namespace

std::optional<std::vector<PublishStep>> RecordsToPublish(const DnsFindings& findings, const ThisMachine& machine,
                                                         const MailHost& host, AnswerBook& book)
{
    std::vector<PublishStep> steps;
    MailAfter after;
    PublishMx(findings, host, steps, after);
    if (host.Holds) {
        PublishMailHost(host, machine, steps, after);
    }
    const auto senders = PassedBefore(findings, after.Dropped, book);
    if (!senders) {
        return std::nullopt;
    }
    AnswerBook published = Published(book, findings, after);
    const bool spfKnown = PublishSpf(findings, machine, published, *senders, steps);
    for (const DnsQuestion& question : published.TakeNeeded()) {
        book.Want(question);
    }
    if (!spfKnown) {
        return std::nullopt;
    }
    PublishDmarc(findings, steps);
    PublishPtr(findings, host, after, steps);
    EditAtChainEnds(book, findings.Domain, steps);
    return steps;
}

}  // namespace bootwell
