#include "probe/dns/MxCheck.h"

#include "probe/dns/NameAddresses.h"

#include <algorithm>

namespace bootwell {

namespace {

// Enough for any real domain; a flood of records asks no flood of questions.
constexpr std::size_t MostExchanges = 10;

MxFinding Finding(MxFinding::Kind kind, Verdict verdict)
{
    MxFinding finding;
    finding.Found = kind;
    finding.Judged = verdict;
    return finding;
}

// Mail reaches this machine when an exchange leads here and none leads to
// a loopback address (which senders try and fail); a backup exchange
// elsewhere is no fault.
Verdict Judge(const std::vector<MxExchange>& exchanges)
{
    const auto any = [&](Destination where) {
        return std::any_of(exchanges.begin(), exchanges.end(), [&](const MxExchange& e) { return e.Where == where; });
    };
    if (any(Destination::Loopback)) {
        return Verdict::Wrong;
    }
    if (any(Destination::ThisMachine)) {
        return Verdict::Ok;
    }
    if (any(Destination::CannotTell) || any(Destination::NoAnswer)) {
        return Verdict::CannotTell;
    }
    return Verdict::Wrong;
}

bool IsNullMx(const std::vector<MxRecord>& records) { return records.size() == 1 && records.front().Exchange.empty(); }

std::optional<MxFinding> WithoutMx(std::string_view domain, const ThisMachine& machine, AnswerBook& book)
{
    const auto own = NameAddresses::LookUp(domain, book);
    if (!own) {
        return std::nullopt;
    }
    MxFinding finding = Finding(MxFinding::Kind::NoMx, Verdict::Missing);
    finding.FallbackAddresses = own->Addresses;
    finding.FallbackWhere = own->Where(machine);
    finding.Failure = own->Failure;
    return finding;
}

}  // namespace

std::optional<MxFinding> CheckMx(std::string_view domain, const ThisMachine& machine, AnswerBook& book)
{
    const DnsAnswer* mx = book.Find(DnsQuestion::For(domain, RecordType::Mx));
    if (mx == nullptr) {
        return std::nullopt;
    }
    if (!mx->Answered()) {
        MxFinding finding = Finding(MxFinding::Kind::NoAnswer, Verdict::CannotTell);
        finding.Failure = mx->Failure;
        return finding;
    }
    if (mx->Empty()) {
        return WithoutMx(domain, machine, book);
    }
    if (IsNullMx(mx->Exchanges)) {
        return Finding(MxFinding::Kind::NullMx, Verdict::Wrong);
    }
    std::vector<MxRecord> records = mx->Exchanges;
    std::stable_sort(records.begin(), records.end(),
                     [](const MxRecord& a, const MxRecord& b) { return a.Preference < b.Preference; });
    records.resize(std::min(records.size(), MostExchanges));
    MxFinding finding = Finding(MxFinding::Kind::Exchanges, Verdict::CannotTell);
    bool complete = true;
    // Every exchange's addresses are asked for at once.
    for (const MxRecord& record : records) {
        MxExchange exchange{record.Preference, record.Exchange, {}, Destination::NoAddress, {}};
        if (!record.Exchange.empty()) {
            const auto addresses = NameAddresses::LookUp(record.Exchange, book);
            if (!addresses) {
                complete = false;
                continue;
            }
            exchange.Addresses = addresses->Addresses;
            exchange.Where = addresses->Where(machine);
            exchange.Failure = addresses->Failure;
        }
        finding.Exchanges.push_back(std::move(exchange));
    }
    if (!complete) {
        return std::nullopt;
    }
    finding.Judged = Judge(finding.Exchanges);
    return finding;
}

}  // namespace bootwell
