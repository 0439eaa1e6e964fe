#include "probe/dns/RecordsToPublish.h"

#include "probe/dns/DnsName.h"
#include "probe/dns/SpfCheck.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr std::string_view MailPrefix = "mail.";
constexpr std::string_view SpfVersion = "v=spf1";
constexpr std::string_view DefaultSpf = "v=spf1 mx -all";
constexpr std::string_view DefaultDmarc = "v=DMARC1; p=quarantine";
constexpr uint16_t DefaultPreference = 10;

using Kind = PublishStep::Kind;

// The mail records as they will be once the steps are taken.
struct MailAfter {
    bool Changed = false;
    std::vector<MxRecord> Exchanges;
    std::string Host;
    std::vector<IpAddress> HostAddresses;
};

std::string_view AddressType(const IpAddress& address)
{
    return address.Kind() == IpAddress::Family::V4 ? "A" : "AAAA";
}

ZoneRecord MxRecordOf(std::string_view domain, std::string_view preference, std::string_view exchange)
{
    return {std::string(domain), "MX", std::string(preference) + " " + ZoneRecord::AbsoluteName(exchange)};
}

ZoneRecord TxtRecordOf(std::string_view name, std::string_view text)
{
    return {std::string(name), "TXT", ZoneRecord::QuotedText(text)};
}

ZoneRecord AddressRecordOf(std::string_view name, const IpAddress& address)
{
    return {std::string(name), AddressType(address), address.Text()};
}

bool IsMailHostOfDomain(std::string_view host, std::string_view domain)
{
    return host == std::string(MailPrefix) + FoldedDnsName(domain);
}

// Whether mail reaches this machine through an existing exchange, or
// through one named as the mail host (whose addresses can be put right).
bool Served(const MxFinding& mx, std::string_view host)
{
    return std::any_of(mx.Exchanges.begin(), mx.Exchanges.end(), [&](const MxExchange& exchange) {
        return exchange.Where == Destination::ThisMachine || exchange.Name == host;
    });
}

void PublishMx(const DnsFindings& findings, std::string_view host, std::vector<PublishStep>& steps, MailAfter& after)
{
    const MxFinding& mx = findings.Mx;
    if (mx.Judged != Verdict::Missing && mx.Judged != Verdict::Wrong) {
        return;
    }
    after.Changed = true;
    const bool served = Served(mx, host);
    for (const MxExchange& exchange : mx.Exchanges) {
        const bool unreachable = exchange.Where == Destination::Loopback || exchange.Where == Destination::NoAddress;
        if ((unreachable && exchange.Name != host) || (!served && exchange.Where == Destination::OtherMachine)) {
            steps.push_back(
                {Kind::Remove, MxRecordOf(findings.Domain, std::to_string(exchange.Preference), exchange.Name)});
        } else {
            after.Exchanges.push_back({exchange.Preference, exchange.Name});
        }
    }
    if (mx.Found == MxFinding::Kind::NullMx) {
        steps.push_back({Kind::Remove, MxRecordOf(findings.Domain, "0", "")});
    }
    if (!served) {
        steps.push_back({Kind::Add, MxRecordOf(findings.Domain, std::to_string(DefaultPreference), host)});
        after.Exchanges.push_back({DefaultPreference, std::string(host)});
    }
}

// The mail host's address records: this machine's public addresses, and
// none that leads elsewhere.
void PublishMailHost(std::string_view host, const ThisMachine& machine, const NameAddresses& found,
                     std::vector<PublishStep>& steps, MailAfter& after)
{
    const std::vector<IpAddress> ours = machine.PublicAddresses();
    after.Host = host;
    for (const IpAddress& address : found.Addresses) {
        // Only our public addresses belong there; without one of ours, only a
        // loopback address is surely wrong.
        const bool ourPublic = std::find(ours.begin(), ours.end(), address) != ours.end();
        if (ours.empty() ? address.IsLoopback() : !ourPublic) {
            steps.push_back({Kind::Remove, AddressRecordOf(host, address)});
        } else {
            after.HostAddresses.push_back(address);
        }
    }
    if (ours.empty()) {
        const bool hasPublic = std::any_of(found.Addresses.begin(), found.Addresses.end(),
                                           [](const IpAddress& address) { return address.IsPublic(); });
        if (!hasPublic) {
            steps.push_back({Kind::NeedsPublicAddress, {std::string(host), "A", {}}});
        }
        return;
    }
    for (const IpAddress& address : ours) {
        if (std::find(found.Addresses.begin(), found.Addresses.end(), address) == found.Addresses.end()) {
            steps.push_back({Kind::Add, AddressRecordOf(host, address)});
            after.HostAddresses.push_back(address);
        }
    }
}

DnsAnswer RecordsAnswer()
{
    DnsAnswer answer;
    answer.Result = DnsAnswer::Outcome::Records;
    return answer;
}

// Whether the SPF record will allow this machine once the mail records are
// put right, as "mx" does when the MX comes to lead here.
bool SpfAllowsAfter(const DnsFindings& findings, const ThisMachine& machine, const AnswerBook& book,
                    const MailAfter& after)
{
    if (!after.Changed || findings.Spf.Found != SpfFinding::Kind::Evaluated) {
        return false;
    }
    AnswerBook published = book;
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
    published.Close();
    const auto spf = CheckSpf(findings.Domain, machine, published);
    return spf && spf->Judged == Verdict::Ok;
}

// The record with a term for each address it does not allow, right after
// its version, so that everything else it allows stays allowed.
std::string SpfAllowing(const SpfFinding& spf)
{
    const std::string& record = spf.Records.front();
    std::string terms;
    for (const SpfAddressFinding& finding : spf.Addresses) {
        if (finding.Address && finding.Outcome.Is != SpfOutcome::Result::Pass) {
            terms += finding.Address->Kind() == IpAddress::Family::V4 ? " ip4:" : " ip6:";
            terms += finding.Address->Text();
        }
    }
    return record.substr(0, SpfVersion.size()) + terms + record.substr(SpfVersion.size());
}

void PublishSpf(const DnsFindings& findings, std::vector<PublishStep>& steps)
{
    const SpfFinding& spf = findings.Spf;
    if (spf.Judged != Verdict::Missing && spf.Judged != Verdict::Wrong) {
        return;
    }
    for (const std::string& record : spf.Records) {
        steps.push_back({Kind::Remove, TxtRecordOf(findings.Domain, record)});
    }
    // A record that is broken, or breaks with its look-ups, is replaced
    // whole; one that only leaves this machine out keeps what it allows.
    const bool broken = std::any_of(spf.Addresses.begin(), spf.Addresses.end(), [](const SpfAddressFinding& f) {
        return f.Outcome.Is == SpfOutcome::Result::PermError || f.Outcome.Is == SpfOutcome::Result::None;
    });
    const bool keep = spf.Found == SpfFinding::Kind::Evaluated && !broken;
    steps.push_back({Kind::Add, TxtRecordOf(findings.Domain, keep ? SpfAllowing(spf) : std::string(DefaultSpf))});
}

void PublishDmarc(const DnsFindings& findings, std::vector<PublishStep>& steps)
{
    const DmarcFinding& dmarc = findings.Dmarc;
    if (dmarc.Judged != Verdict::Missing && dmarc.Judged != Verdict::Wrong) {
        return;
    }
    for (const std::string& record : dmarc.Records) {
        steps.push_back({Kind::Remove, TxtRecordOf(dmarc.Name, record)});
    }
    steps.push_back({Kind::Add, TxtRecordOf(dmarc.Name, DefaultDmarc)});
}

// The reverse name should be the name mail goes to: an exchange that leads
// here, else the mail host.
std::string ReverseTarget(const MxFinding& mx, std::string_view host)
{
    for (const MxExchange& exchange : mx.Exchanges) {
        if (exchange.Where == Destination::ThisMachine) {
            return exchange.Name;
        }
    }
    return std::string(host);
}

void PublishPtr(const DnsFindings& findings, std::string_view host, std::vector<PublishStep>& steps)
{
    const std::string target = ReverseTarget(findings.Mx, host);
    for (const PtrFinding& ptr : findings.Ptr) {
        // A reverse name that already names the mail host comes right with
        // the host's address records; only a wrong or missing one needs
        // whoever runs the address.
        const bool named = std::find(ptr.Names.begin(), ptr.Names.end(), target) != ptr.Names.end();
        if ((ptr.Judged == Verdict::Missing || ptr.Judged == Verdict::Wrong) && !named) {
            steps.push_back({Kind::AskProvider, {ptr.ReverseName, "PTR", ZoneRecord::AbsoluteName(target)}});
        }
    }
}

}  // namespace

std::string MailHostName(std::string_view domain, const ThisMachine& machine)
{
    if (IsFullHostName(machine.HostName)) {
        return FoldedDnsName(machine.HostName);
    }
    return std::string(MailPrefix) + FoldedDnsName(domain);
}

std::optional<std::string> MailHostToLookUp(std::string_view domain, const ThisMachine& machine, const MxFinding& mx)
{
    const std::string host = MailHostName(domain, machine);
    if ((mx.Judged != Verdict::Missing && mx.Judged != Verdict::Wrong) || !IsMailHostOfDomain(host, domain)) {
        return std::nullopt;
    }
    // Mail goes to the host when the records make it so, or when an
    // exchange already names it without leading here.
    const bool viaOther = std::any_of(mx.Exchanges.begin(), mx.Exchanges.end(), [&](const MxExchange& exchange) {
        return exchange.Where == Destination::ThisMachine && exchange.Name != host;
    });
    if (viaOther) {
        return std::nullopt;
    }
    return host;
}

std::vector<PublishStep> RecordsToPublish(const DnsFindings& findings, const ThisMachine& machine,
                                          const std::optional<NameAddresses>& mailHost, const AnswerBook& book)
{
    std::vector<PublishStep> steps;
    const std::string host = MailHostName(findings.Domain, machine);
    MailAfter after;
    PublishMx(findings, host, steps, after);
    if (mailHost) {
        PublishMailHost(host, machine, *mailHost, steps, after);
    }
    if (!SpfAllowsAfter(findings, machine, book, after)) {
        PublishSpf(findings, steps);
    }
    PublishDmarc(findings, steps);
    PublishPtr(findings, host, steps);
    return steps;
}

}  // namespace bootwell
