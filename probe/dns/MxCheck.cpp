/*
 * Works out where the domain's mail goes and whether it reaches this machine, reading every answer
 * from the AnswerBook. CheckMx takes the MX answer and picks one of four paths: no answer, no
 * records (mail falls back to the domain's own addresses), a lone null MX, or real exchanges. On
 * the last path, null entries are taken out and the rest sorted by preference and capped. Each
 * exchange's addresses are then placed relative to this machine through NameAddresses, and Judge
 * and BackupOnly read the result. A lookup still waiting anywhere makes the whole result nothing,
 * so the caller can ask again once answers arrive.
 */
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
// an address the world cannot reach (which senders try and fail), nor is
// an alias or an address, which an MX may not name; a backup exchange
// elsewhere is no fault.
Verdict Judge(const std::vector<MxExchange>& exchanges)
{
    const auto any = [&](Destination where) {
        return std::any_of(exchanges.begin(), exchanges.end(), [&](const MxExchange& e) { return e.Where == where; });
    };
    const bool unsound =
        std::any_of(exchanges.begin(), exchanges.end(), [](const MxExchange& e) { return !e.Sound(); });
    // Wrong outranks Ok: exchanges that lead to ThisMachine and to Private give Wrong, because
    // senders may pick the private one.
    if (unsound || any(Destination::Loopback) || any(Destination::Private) || any(Destination::OwnPrivate)) {
        return Verdict::Wrong;
    }
    if (any(Destination::ThisMachine)) {
        return Verdict::Ok;
    }
    // Reached only when no exchange leads here. All OtherMachine or NoAddress gives Wrong; any
    // unknown placement leaves it CannotTell.
    if (any(Destination::CannotTell) || any(Destination::NoAnswer)) {
        return Verdict::CannotTell;
    }
    return Verdict::Wrong;
}

// A null MX is a record with an empty exchange standing alone; an empty one beside real exchanges
// is handled below instead.
bool IsNullMx(const std::vector<MxRecord>& records) { return records.size() == 1 && records.front().Exchange.empty(); }

// Senders try exchanges by preference: one elsewhere before every one that
// leads here takes the mail first.
bool BackupOnly(const std::vector<MxExchange>& exchanges)
{
    const auto first = [&](Destination where) {
        const auto found =
            std::find_if(exchanges.begin(), exchanges.end(), [&](const MxExchange& e) { return e.Where == where; });
        // The first match in list order is the lowest preference, since the exchanges come from
        // the sorted records. Here at 20 and elsewhere at 10 gives true; equal preferences give
        // false.
        return found == exchanges.end() ? std::nullopt : std::optional<uint16_t>(found->Preference);
    };
    const auto here = first(Destination::ThisMachine);
    const auto elsewhere = first(Destination::OtherMachine);
    return here && elsewhere && *elsewhere < *here;
}

std::optional<MxFinding> WithoutMx(std::string_view domain, const ThisMachine& machine, AnswerBook& book)
{
    // Without MX, senders use the domain's own addresses; the verdict stays Missing wherever they
    // lead.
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
    // A null pointer means the book holds no answer yet.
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
    std::vector<MxRecord> records = mx->Exchanges;
    const auto null =
        std::find_if(records.begin(), records.end(), [](const MxRecord& r) { return r.Exchange.empty(); });
    // The null entry's preference is kept before it is erased, so real exchanges beside it are
    // still listed but the verdict becomes Wrong.
    const std::optional<uint16_t> nullPreference =
        null == records.end() ? std::nullopt : std::optional<uint16_t>(null->Preference);
    if (IsNullMx(records)) {
        MxFinding finding = Finding(MxFinding::Kind::NullMx, Verdict::Wrong);
        finding.NullPreference = nullPreference;
        return finding;
    }
    std::erase_if(records, [](const MxRecord& record) { return record.Exchange.empty(); });
    // A stable sort keeps the published order among equal preferences; the cap after it keeps the
    // ten most preferred.
    std::stable_sort(records.begin(), records.end(),
                     [](const MxRecord& a, const MxRecord& b) { return a.Preference < b.Preference; });
    records.resize(std::min(records.size(), MostExchanges));
    MxFinding finding = Finding(MxFinding::Kind::Exchanges, Verdict::CannotTell);
    finding.CanonicalName = mx->Chain.empty() ? std::string() : mx->Chain.back();
    bool complete = true;
    // Every exchange's addresses are asked for at once.
    for (const MxRecord& record : records) {
        MxExchange exchange;
        exchange.Preference = record.Preference;
        exchange.Name = record.Exchange;
        exchange.Where = Destination::NoAddress;
        // An address named as exchange is not looked up; its Where stays NoAddress.
        exchange.IsAddress = IpAddress::Parse(record.Exchange).has_value();
        if (!record.Exchange.empty() && !exchange.IsAddress) {
            const auto addresses = NameAddresses::LookUp(record.Exchange, book);
            if (!addresses) {
                complete = false;
                // The loop continues rather than returns, so each remaining exchange is still
                // looked up in this pass.
                continue;
            }
            exchange.CanonicalName = addresses->CanonicalName;
            exchange.Addresses = addresses->Addresses;
            exchange.Where = addresses->Where(machine);
            exchange.Failure = addresses->Failure;
        }
        finding.Exchanges.push_back(std::move(exchange));
    }
    if (!complete) {
        return std::nullopt;
    }
    finding.NullPreference = nullPreference;
    finding.Judged = nullPreference ? Verdict::Wrong : Judge(finding.Exchanges);
    // Only a working setup can be merely a backup.
    finding.BackupOnly = finding.Judged == Verdict::Ok && BackupOnly(finding.Exchanges);
    return finding;
}

}  // namespace bootwell
