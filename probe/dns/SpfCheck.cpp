#include "probe/dns/SpfCheck.h"

#include "probe/dns/SpfRecord.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr int MaxLookups = 10;
constexpr int MaxVoidLookups = 2;
constexpr std::size_t MaxMxNames = 10;

using Result = SpfOutcome::Result;
using Problem = SpfOutcome::Problem;
using Directive = SpfRecord::Directive;
using Mechanism = SpfRecord::Mechanism;

SpfOutcome Outcome(Result result, Problem problem = Problem::None, std::string_view detail = {},
                   DnsFailure failure = {})
{
    return {result, problem, std::string(detail), std::move(failure)};
}

Result ResultOf(SpfRecord::Qualifier qualifier)
{
    switch (qualifier) {
    case SpfRecord::Qualifier::Pass:
        return Result::Pass;
    case SpfRecord::Qualifier::Fail:
        return Result::Fail;
    case SpfRecord::Qualifier::SoftFail:
        return Result::SoftFail;
    case SpfRecord::Qualifier::Neutral:
        break;
    }
    return Result::Neutral;
}

std::vector<std::string> SpfRecordsOf(const DnsAnswer& answer)
{
    std::vector<std::string> records;
    std::copy_if(answer.Texts.begin(), answer.Texts.end(), std::back_inserter(records), SpfRecord::IsSpf);
    return records;
}

// Maybe: the public address that cannot be known may be among them.
enum class Match { No, Yes, Maybe };

// What one directive came to: a match, an outcome that ends the check, or
// an answer still to come.
struct Step {
    Match Matched = Match::No;
    std::optional<SpfOutcome> Ends;
    bool Pending = false;

    static Step Matches(Match match) { return {match, std::nullopt, false}; }
    static Step Ending(SpfOutcome outcome) { return {Match::No, std::move(outcome), false}; }
    static Step Waiting() { return {Match::No, std::nullopt, true}; }
};

// One run of check_host() for one address, with its own count of look-ups.
class Evaluation {
public:
    Evaluation(AnswerBook& book, const std::optional<IpAddress>& address) : book_(book), address_(address) {}

    std::optional<SpfOutcome> CheckHost(std::string_view domain);

private:
    Step Evaluate(const Directive& directive, std::string_view domain);
    Step Include(std::string_view target);
    Step Addresses(std::string_view target, const Directive& directive);
    Step Exchanges(std::string_view target, const Directive& directive);
    std::optional<SpfOutcome> Redirect(const SpfRecord& record);
    // The addresses of a name that matter, or the step that ends here.
    std::optional<std::vector<IpAddress>> AddressesOf(std::string_view name, Step& step);
    Step Void(Match matched);

    Match MatchNetwork(const IpAddress& network, int prefix) const;
    Match MatchAny(const std::vector<IpAddress>& addresses, const Directive& directive) const;
    std::vector<RecordType> AddressTypes() const;
    // Asks at once for what the record's terms will look up.
    void Prefetch(const SpfRecord& record, std::string_view domain);

    AnswerBook& book_;
    std::optional<IpAddress> address_;
    int lookups_ = 0;
    int voids_ = 0;
};

std::optional<SpfOutcome> Evaluation::CheckHost(std::string_view domain)
{
    const DnsAnswer* txt = book_.Find(DnsQuestion::For(domain, RecordType::Txt));
    if (txt == nullptr) {
        return std::nullopt;
    }
    if (!txt->Answered()) {
        return Outcome(Result::TempError, Problem::NoAnswer, domain, txt->Failure);
    }
    const std::vector<std::string> records = SpfRecordsOf(*txt);
    if (records.empty()) {
        return Outcome(Result::None);
    }
    if (records.size() > 1) {
        return Outcome(Result::PermError, Problem::TwoRecords, domain);
    }
    const SpfRecord::Parsed parsed = SpfRecord::Parse(records.front());
    if (!parsed.Record) {
        return Outcome(Result::PermError, parsed.Duplicate ? Problem::DuplicateModifier : Problem::BadRecord,
                       parsed.BadTerm);
    }
    Prefetch(*parsed.Record, domain);
    for (const Directive& directive : parsed.Record->Directives) {
        const Step step = Evaluate(directive, domain);
        if (step.Pending) {
            return std::nullopt;
        }
        if (step.Ends) {
            return step.Ends;
        }
        if (step.Matched == Match::Yes) {
            return Outcome(ResultOf(directive.Result));
        }
        if (step.Matched == Match::Maybe) {
            return Outcome(Result::CannotTell, Problem::PublicAddressUnknown, directive.Text);
        }
    }
    if (parsed.Record->Redirect) {
        return Redirect(*parsed.Record);
    }
    return Outcome(Result::Neutral);
}

std::optional<SpfOutcome> Evaluation::Redirect(const SpfRecord& record)
{
    const std::string& target = *record.Redirect;
    if (record.RedirectHasMacro) {
        return Outcome(Result::CannotTell, Problem::NotEvaluated, "redirect=" + target);
    }
    if (++lookups_ > MaxLookups) {
        return Outcome(Result::PermError, Problem::TooManyLookups);
    }
    auto result = CheckHost(target);
    if (result && result->Is == Result::None) {
        return Outcome(Result::PermError, Problem::RedirectWithoutRecord, target);
    }
    return result;
}

Step Evaluation::Evaluate(const Directive& directive, std::string_view domain)
{
    switch (directive.Kind) {
    case Mechanism::All:
        return Step::Matches(Match::Yes);
    case Mechanism::Ip4:
    case Mechanism::Ip6: {
        const bool v4 = directive.Kind == Mechanism::Ip4;
        return Step::Matches(MatchNetwork(directive.Network, v4 ? directive.V4Prefix : directive.V6Prefix));
    }
    case Mechanism::Ptr:
    case Mechanism::Exists:
        return Step::Ending(Outcome(Result::CannotTell, Problem::NotEvaluated, directive.Text));
    case Mechanism::Include:
    case Mechanism::A:
    case Mechanism::Mx:
        break;
    }
    if (directive.DomainHasMacro) {
        return Step::Ending(Outcome(Result::CannotTell, Problem::NotEvaluated, directive.Text));
    }
    if (++lookups_ > MaxLookups) {
        return Step::Ending(Outcome(Result::PermError, Problem::TooManyLookups));
    }
    const std::string_view target = directive.Domain.empty() ? domain : std::string_view(directive.Domain);
    if (directive.Kind == Mechanism::Include) {
        return Include(target);
    }
    return directive.Kind == Mechanism::A ? Addresses(target, directive) : Exchanges(target, directive);
}

Step Evaluation::Include(std::string_view target)
{
    const auto result = CheckHost(target);
    if (!result) {
        return Step::Waiting();
    }
    switch (result->Is) {
    case Result::Pass:
        return Step::Matches(Match::Yes);
    case Result::Fail:
    case Result::SoftFail:
    case Result::Neutral:
        return Step::Matches(Match::No);
    case Result::None:
        return Step::Ending(Outcome(Result::PermError, Problem::IncludeWithoutRecord, target));
    case Result::PermError:
    case Result::TempError:
    case Result::CannotTell:
        break;
    }
    return Step::Ending(*result);
}

Step Evaluation::Addresses(std::string_view target, const Directive& directive)
{
    Step step;
    const auto addresses = AddressesOf(target, step);
    if (!addresses) {
        return step;
    }
    return addresses->empty() ? Void(Match::No) : Step::Matches(MatchAny(*addresses, directive));
}

Step Evaluation::Exchanges(std::string_view target, const Directive& directive)
{
    const DnsAnswer* mx = book_.Find(DnsQuestion::For(target, RecordType::Mx));
    if (mx == nullptr) {
        return Step::Waiting();
    }
    if (!mx->Answered()) {
        return Step::Ending(Outcome(Result::TempError, Problem::NoAnswer, target, mx->Failure));
    }
    if (mx->Empty()) {
        return Void(Match::No);
    }
    if (mx->Exchanges.size() > MaxMxNames) {
        return Step::Ending(Outcome(Result::PermError, Problem::TooManyMxNames, target));
    }
    // Every exchange's addresses are asked for at once.
    for (const MxRecord& record : mx->Exchanges) {
        for (const RecordType type : AddressTypes()) {
            if (!record.Exchange.empty()) {
                book_.Want(DnsQuestion::For(record.Exchange, type));
            }
        }
    }
    std::vector<IpAddress> all;
    for (const MxRecord& record : mx->Exchanges) {
        if (record.Exchange.empty()) {
            continue;  // a null MX names no host
        }
        Step step;
        const auto addresses = AddressesOf(record.Exchange, step);
        if (!addresses) {
            return step;
        }
        all.insert(all.end(), addresses->begin(), addresses->end());
    }
    return Step::Matches(MatchAny(all, directive));
}

std::optional<std::vector<IpAddress>> Evaluation::AddressesOf(std::string_view name, Step& step)
{
    std::vector<IpAddress> addresses;
    bool waiting = false;
    for (const RecordType type : AddressTypes()) {
        const DnsAnswer* answer = book_.Find(DnsQuestion::For(name, type));
        if (answer == nullptr) {
            waiting = true;
            continue;
        }
        if (!answer->Answered()) {
            step = Step::Ending(Outcome(Result::TempError, Problem::NoAnswer, name, answer->Failure));
            return std::nullopt;
        }
        addresses.insert(addresses.end(), answer->Addresses.begin(), answer->Addresses.end());
    }
    if (waiting) {
        step = Step::Waiting();
        return std::nullopt;
    }
    return addresses;
}

// A look-up that found nothing: RFC 7208 allows two of them.
Step Evaluation::Void(Match matched)
{
    if (++voids_ > MaxVoidLookups) {
        return Step::Ending(Outcome(Result::PermError, Problem::TooManyVoidLookups));
    }
    return Step::Matches(matched);
}

Match Evaluation::MatchNetwork(const IpAddress& network, int prefix) const
{
    if (!address_) {
        return network.NetworkHoldsPublic(prefix) ? Match::Maybe : Match::No;
    }
    return address_->InNetwork(network, prefix) ? Match::Yes : Match::No;
}

Match Evaluation::MatchAny(const std::vector<IpAddress>& addresses, const Directive& directive) const
{
    Match best = Match::No;
    for (const IpAddress& address : addresses) {
        const bool v4 = address.Kind() == IpAddress::Family::V4;
        const Match match = MatchNetwork(address, v4 ? directive.V4Prefix : directive.V6Prefix);
        if (match == Match::Yes) {
            return Match::Yes;
        }
        if (match == Match::Maybe) {
            best = Match::Maybe;
        }
    }
    return best;
}

// The unknown public address may be of either family.
std::vector<RecordType> Evaluation::AddressTypes() const
{
    if (!address_) {
        return {RecordType::A, RecordType::Aaaa};
    }
    return {address_->Kind() == IpAddress::Family::V4 ? RecordType::A : RecordType::Aaaa};
}

void Evaluation::Prefetch(const SpfRecord& record, std::string_view domain)
{
    int lookups = 0;
    for (const Directive& directive : record.Directives) {
        if (!directive.LooksUp() || directive.DomainHasMacro || ++lookups > MaxLookups) {
            continue;
        }
        const std::string_view target = directive.Domain.empty() ? domain : std::string_view(directive.Domain);
        if (directive.Kind == Mechanism::Include) {
            book_.Want(DnsQuestion::For(target, RecordType::Txt));
        } else if (directive.Kind == Mechanism::Mx) {
            book_.Want(DnsQuestion::For(target, RecordType::Mx));
        } else if (directive.Kind == Mechanism::A) {
            for (const RecordType type : AddressTypes()) {
                book_.Want(DnsQuestion::For(target, type));
            }
        }
    }
    if (record.Redirect && !record.RedirectHasMacro && lookups < MaxLookups) {
        book_.Want(DnsQuestion::For(*record.Redirect, RecordType::Txt));
    }
}

Verdict Judge(const std::vector<SpfAddressFinding>& addresses)
{
    const auto any = [&](std::initializer_list<Result> results) {
        return std::any_of(addresses.begin(), addresses.end(), [&](const SpfAddressFinding& finding) {
            return std::find(results.begin(), results.end(), finding.Outcome.Is) != results.end();
        });
    };
    if (any({Result::Fail, Result::SoftFail, Result::Neutral, Result::None, Result::PermError})) {
        return Verdict::Wrong;
    }
    if (any({Result::TempError, Result::CannotTell})) {
        return Verdict::CannotTell;
    }
    return Verdict::Ok;
}

SpfFinding Finding(SpfFinding::Kind kind, Verdict verdict, std::vector<std::string> records = {})
{
    SpfFinding finding;
    finding.Found = kind;
    finding.Judged = verdict;
    finding.Records = std::move(records);
    return finding;
}

}  // namespace

std::optional<SpfOutcome> CheckSpfHost(std::string_view domain, const std::optional<IpAddress>& address,
                                       AnswerBook& book)
{
    return Evaluation(book, address).CheckHost(domain);
}

std::optional<SpfFinding> CheckSpf(std::string_view domain, const ThisMachine& machine, AnswerBook& book)
{
    const DnsAnswer* txt = book.Find(DnsQuestion::For(domain, RecordType::Txt));
    if (txt == nullptr) {
        return std::nullopt;
    }
    if (!txt->Answered()) {
        SpfFinding finding = Finding(SpfFinding::Kind::NoAnswer, Verdict::CannotTell);
        finding.Failure = txt->Failure;
        return finding;
    }
    std::vector<std::string> records = SpfRecordsOf(*txt);
    if (records.empty()) {
        return Finding(SpfFinding::Kind::NoRecord, Verdict::Missing);
    }
    if (records.size() > 1) {
        return Finding(SpfFinding::Kind::TwoRecords, Verdict::Wrong, std::move(records));
    }
    if (const SpfRecord::Parsed parsed = SpfRecord::Parse(records.front()); !parsed.Record) {
        SpfFinding finding = Finding(SpfFinding::Kind::BadRecord, Verdict::Wrong, std::move(records));
        finding.Problem = Outcome(Result::PermError, parsed.Duplicate ? Problem::DuplicateModifier : Problem::BadRecord,
                                  parsed.BadTerm);
        return finding;
    }
    SpfFinding finding = Finding(SpfFinding::Kind::Evaluated, Verdict::CannotTell, std::move(records));
    std::vector<std::optional<IpAddress>> addresses;
    for (const IpAddress& address : machine.PublicAddresses()) {
        addresses.emplace_back(address);
    }
    if (addresses.empty()) {
        addresses.emplace_back(std::nullopt);
    }
    bool complete = true;
    for (const auto& address : addresses) {
        if (auto outcome = CheckSpfHost(domain, address, book)) {
            finding.Addresses.push_back({address, std::move(*outcome)});
        } else {
            complete = false;
        }
    }
    if (!complete) {
        return std::nullopt;
    }
    finding.Judged = Judge(finding.Addresses);
    return finding;
}

}  // namespace bootwell
