#include "tests/support/PublishedZone.h"

#include "domain/DomainName.h"
#include "probe/dns/ZoneRecord.h"

#include <algorithm>

namespace bootwell::test {

namespace {

struct TypeName {
    DnsZone::Type Type;
    std::string_view Name;
};

constexpr TypeName Types[] = {{DnsZone::A, "A"},     {DnsZone::Aaaa, "AAAA"}, {DnsZone::Mx, "MX"},
                              {DnsZone::Txt, "TXT"}, {DnsZone::Ptr, "PTR"},   {DnsZone::Cname, "CNAME"}};

std::string_view NameOf(DnsZone::Type type)
{
    return std::find_if(std::begin(Types), std::end(Types), [&](const TypeName& t) { return t.Type == type; })->Name;
}

std::optional<DnsZone::Type> TypeOf(std::string_view name)
{
    const auto found =
        std::find_if(std::begin(Types), std::end(Types), [&](const TypeName& t) { return t.Name == name; });
    return found == std::end(Types) ? std::nullopt : std::optional(found->Type);
}

std::string WithoutDot(std::string_view name) { return FoldedDnsName(name); }

// "\"v=spf1 \" \"mx -all\"" as its strings, escapes read.
std::vector<std::string> QuotedStrings(std::string_view data)
{
    std::vector<std::string> strings;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '"') {
            continue;
        }
        std::string piece;
        for (++i; i < data.size() && data[i] != '"'; ++i) {
            if (data[i] == '\\' && i + 3 < data.size() && std::isdigit(static_cast<unsigned char>(data[i + 1]))) {
                piece += static_cast<char>(std::stoi(std::string(data.substr(i + 1, 3))));
                i += 3;
            } else {
                piece += data[i] == '\\' ? data[++i] : data[i];
            }
        }
        strings.push_back(std::move(piece));
    }
    return strings;
}

// A zone line's record as the stub holds it.
std::optional<DnsZone::Record> RecordOf(const ZoneRecord& zone)
{
    const auto type = TypeOf(zone.Type);
    if (!type) {
        return std::nullopt;
    }
    if (*type == DnsZone::Txt) {
        return DnsZone::Record(WithoutDot(zone.Name), *type, "", QuotedStrings(zone.Data));
    }
    std::string data = zone.Data;
    if (*type != DnsZone::A && *type != DnsZone::Aaaa && !data.empty() && data.back() == '.' && data != "0 .") {
        data.pop_back();
    }
    return DnsZone::Record(WithoutDot(zone.Name), *type, data);
}

std::vector<std::string> StringsOf(const DnsZone::Record& record)
{
    return record.Strings.empty() ? SplitText(record.Data) : record.Strings;
}

bool Same(const DnsZone::Record& a, const DnsZone::Record& b)
{
    if (WithoutDot(a.Name) != WithoutDot(b.Name) || a.RecordType != b.RecordType) {
        return false;
    }
    if (a.RecordType == DnsZone::Txt) {
        return StringsOf(a) == StringsOf(b);
    }
    return FoldedDnsName(a.Data) == FoldedDnsName(b.Data);
}

// The record as a zone file writes its data.
std::string DataOf(const DnsZone::Record& record)
{
    switch (record.RecordType) {
    case DnsZone::Txt:
        return ZoneRecord::QuotedStrings(StringsOf(record));
    case DnsZone::Mx:
    case DnsZone::Ptr:
    case DnsZone::Cname:
        return ZoneRecord::AbsoluteName(record.Data);
    case DnsZone::A:
    case DnsZone::Aaaa:
        break;
    }
    return record.Data;
}

bool Below(std::string_view name, std::string_view origin)
{
    const std::string folded = WithoutDot(name);
    const std::string top = WithoutDot(origin);
    return folded == top || folded.ends_with("." + top);
}

}  // namespace

void PublishedZone::Take(const std::vector<PublishStep>& steps)
{
    for (const PublishStep& step : steps) {
        if (step.Step == PublishStep::Kind::SenderWouldFail) {
            continue;  // a line to read, no record
        }
        const auto record = RecordOf(step.Record);
        if (!record || step.Step == PublishStep::Kind::NeedsPublicAddress ||
            step.Step == PublishStep::Kind::FixByHand || step.Step == PublishStep::Kind::NoMailHost) {
            Misfits.push_back("cannot be taken: " + step.Record.Line());
            continue;
        }
        if (step.Step == PublishStep::Kind::AskProvider) {
            std::erase_if(Records, [&](const DnsZone::Record& r) {
                return r.RecordType == DnsZone::Ptr && WithoutDot(r.Name) == record->Name;
            });
        }
        // Whoever runs another domain's name is taken to do as asked.
        if (step.Step != PublishStep::Kind::Remove && step.Step != PublishStep::Kind::AskOwnerRemove) {
            Records.push_back(*record);
            continue;
        }
        const auto found =
            std::find_if(Records.begin(), Records.end(), [&](const DnsZone::Record& r) { return Same(r, *record); });
        if (found == Records.end()) {
            Misfits.push_back("not there as named: " + step.Record.Line());
        } else {
            Records.erase(found);
        }
    }
}

std::string PublishedZone::ZoneFile(std::string_view origin) const
{
    const std::string top = ZoneRecord::AbsoluteName(WithoutDot(origin));
    std::string text = "$TTL 300\n" + top + " IN SOA ns.invalid. hostmaster.invalid. 1 3600 600 86400 300\n" + top +
                       " IN NS ns.invalid.\n";
    for (const DnsZone::Record& record : Records) {
        if (Below(record.Name, origin)) {
            text += ZoneRecord{WithoutDot(record.Name), NameOf(record.RecordType), DataOf(record)}.Line() + "\n";
        }
    }
    return text;
}

}  // namespace bootwell::test
