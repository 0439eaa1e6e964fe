/*
 * Evaluates a domain's SPF record against each public address of this machine, or against one
 * unknown public address when it has none, reading every DNS answer from the AnswerBook. CheckSpf
 * sorts the domain's TXT answer into no record, two records, a bad record or one to evaluate, then
 * runs CheckSpfHost once for each address. Each run builds a fresh Evaluation: CheckHost,
 * Evaluate, Include, Redirect and the address steps recurse through included and redirected
 * records, and they share one look-up count, one void count and the stack of domains on the way.
 * Any answer not yet in the book makes the whole call return nothing. Prefetch asks ahead for the
 * questions later terms will need, so a repeated call finds more of them answered.
 */
#include "probe/dns/SpfCheck.h"

#include "domain/DomainName.h"
#include "probe/dns/SpfRecord.h"

#include <algorithm>

namespace bootwell {

namespace {

// Each check_host() run may count at most ten include, a, mx and redirect terms and at most two
// look-ups that find nothing, and one mx term may name at most ten exchanges.
constexpr int MaxLookups = 10;
constexpr int MaxVoidLookups = 2;
constexpr std::size_t MaxMxNames = 10;

using Result = SpfOutcome::Result;
using Problem = SpfOutcome::Problem;
using Directive = SpfRecord::Directive;
using Mechanism = SpfRecord::Mechanism;

// detail is the term or name the result comes from and domain is the record it was found in; both
// stay empty for plain results such as a matched Pass.
SpfOutcome Outcome(Result result, Problem problem = Problem::None, std::string_view detail = {},
                   std::string_view domain = {}, DnsFailure failure = {})
{
    SpfOutcome outcome;
    outcome.Is = result;
    outcome.Why = problem;
    outcome.Detail = detail;
    outcome.Domain = domain;
    outcome.Failure = std::move(failure);
    return outcome;
}

// Gives the result a matched directive yields; Neutral, and any value the switch does not list,
// comes out as Neutral.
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

// The domain's v=spf1 records, and each one's strings as published.
std::vector<std::string> SpfRecordsOf(const DnsAnswer& answer, std::vector<std::vector<std::string>>* strings = nullptr)
{
    std::vector<std::string> records;
    for (std::size_t i = 0; i < answer.Texts.size(); ++i) {
        // Only texts that IsSpf accepts count, so other TXT records at the same name are ignored;
        // strings grows in step with records, one entry for each.
        if (SpfRecord::IsSpf(answer.Texts[i])) {
            records.push_back(answer.Texts[i]);
            if (strings != nullptr) {
                strings->push_back(answer.StringsOf(i));
            }
        }
    }
    return records;
}

// Maybe: the public address that cannot be known may be among them.
enum class Match { No, Yes, Maybe };

// What one directive came to: a match, an outcome that ends the check, or
// an answer still to come.
struct Step {
    // Evaluate reads Pending first, then Ends, and only then Matched, so Matched means something
    // only when the other two are unset.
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
    // The domains whose records are being evaluated, the first outermost:
    // an include or redirect back to one of them is a loop.
    class OnTheWay {
    public:
        // The folded name is pushed for the lifetime of the guard and popped in its destructor, so
        // the stack follows the chain of records in progress on every way out, early returns
        // included.
        OnTheWay(std::vector<std::string>& way, std::string_view domain) : way_(way)
        {
            way_.push_back(FoldedDnsName(domain));
        }
        ~OnTheWay() { way_.pop_back(); }
        OnTheWay(const OnTheWay&) = delete;
        OnTheWay& operator=(const OnTheWay&) = delete;

    private:
        std::vector<std::string>& way_;
    };

    std::optional<SpfOutcome> Evaluate(const SpfRecord& record, std::string_view domain);
    Step Evaluate(const Directive& directive, std::string_view domain);
    Step Include(std::string_view target, const Directive& directive, std::string_view domain);
    Step Addresses(std::string_view target, const Directive& directive, std::string_view domain);
    Step Exchanges(std::string_view target, const Directive& directive, std::string_view domain);
    std::optional<SpfOutcome> Redirect(const SpfRecord& record, std::string_view domain);
    // The addresses of a name that matter, or the step that ends here.
    std::optional<std::vector<IpAddress>> AddressesOf(std::string_view name, Step& step);
    Step Void(Match matched, const Directive& directive, std::string_view domain);
    bool Loops(std::string_view target) const;

    Match MatchNetwork(const IpAddress& network, int prefix) const;
    Match MatchAny(const std::vector<IpAddress>& addresses, const Directive& directive) const;
    std::vector<RecordType> AddressTypes() const;
    // Asks at once for what the record's terms will look up.
    void Prefetch(const SpfRecord& record, std::string_view domain);

    AnswerBook& book_;
    std::optional<IpAddress> address_;
    // Folded domains of the records in progress; a size of 1 means the outermost record is being
    // evaluated.
    std::vector<std::string> way_;
    // Shared by every nested include and redirect of this run, so the limit of ten applies to the
    // whole tree of records, not to each record.
    int lookups_ = 0;
    int voids_ = 0;
};

// A missing TXT answer yields nothing for now, and an unanswered one yields TempError naming the
// domain. Zero SPF records gives None, which Include and Redirect turn into PermError. Two or more
// records give PermError before any parsing.
std::optional<SpfOutcome> Evaluation::CheckHost(std::string_view domain)
{
    const DnsAnswer* txt = book_.Find(DnsQuestion::For(domain, RecordType::Txt));
    if (txt == nullptr) {
        return std::nullopt;
    }
    if (!txt->Answered()) {
        return Outcome(Result::TempError, Problem::NoAnswer, domain, domain, txt->Failure);
    }
    const std::vector<std::string> records = SpfRecordsOf(*txt);
    if (records.empty()) {
        return Outcome(Result::None);
    }
    if (records.size() > 1) {
        return Outcome(Result::PermError, Problem::TwoRecords, {}, domain);
    }
    const SpfRecord::Parsed parsed = SpfRecord::Parse(records.front());
    if (!parsed.Record) {
        return Outcome(Result::PermError, parsed.Duplicate ? Problem::DuplicateModifier : Problem::BadRecord,
                       parsed.BadTerm, domain);
    }
    // The domain stays on the way only while its own record and what it includes or redirects to
    // are evaluated, so two sibling includes of the same name are not taken for a loop.
    const OnTheWay onTheWay(way_, domain);
    return Evaluate(*parsed.Record, domain);
}

std::optional<SpfOutcome> Evaluation::Evaluate(const SpfRecord& record, std::string_view domain)
{
    // Asking for everything at once lets the record's answers arrive together instead of one term
    // per repeated call.
    Prefetch(record, domain);
    // Only directives of the outermost record get their index in Directive; outcomes from included
    // or redirected records carry -1.
    const bool outermost = way_.size() == 1;
    for (std::size_t i = 0; i < record.Directives.size(); ++i) {
        const Directive& directive = record.Directives[i];
        const Step step = Evaluate(directive, domain);
        // One missing answer abandons the whole record, and a later call starts again from its
        // first term.
        if (step.Pending) {
            return std::nullopt;
        }
        std::optional<SpfOutcome> outcome = step.Ends;
        if (!outcome && step.Matched == Match::Yes) {
            outcome = Outcome(ResultOf(directive.Result));
        }
        // A term that may hold the unknown public address can neither pass nor fail it, so the
        // check stops there with CannotTell instead of going on to later terms.
        if (!outcome && step.Matched == Match::Maybe) {
            outcome = Outcome(Result::CannotTell, Problem::PublicAddressUnknown, directive.Text, domain);
        }
        if (outcome) {
            outcome->Directive = outermost ? static_cast<int>(i) : -1;
            return outcome;
        }
    }
    // The redirect is followed only when no directive matched; a record with neither a match nor a
    // redirect gives Neutral.
    if (record.Redirect) {
        return Redirect(record, domain);
    }
    return Outcome(Result::Neutral);
}

std::optional<SpfOutcome> Evaluation::Redirect(const SpfRecord& record, std::string_view domain)
{
    const std::string& target = *record.Redirect;
    const std::string term = "redirect=" + target;
    // A macro target cannot be expanded here. Any other target counts as one look-up before the
    // loop check.
    if (record.RedirectHasMacro) {
        return Outcome(Result::CannotTell, Problem::NotEvaluated, term, domain);
    }
    if (++lookups_ > MaxLookups) {
        return Outcome(Result::PermError, Problem::TooManyLookups, term, domain);
    }
    // The current domain is still on the way here, so a record that redirects to itself is a loop.
    if (Loops(target)) {
        return Outcome(Result::PermError, Problem::Loop, term, domain);
    }
    auto result = CheckHost(target);
    // A target with no SPF record is a permanent error for redirect, while an unanswered TXT
    // question there stays TempError.
    if (result && result->Is == Result::None) {
        return Outcome(Result::PermError, Problem::RedirectWithoutRecord, term, domain);
    }
    if (result) {
        // The outcome belongs to another record, so no index of this record applies to it.
        result->Directive = -1;
    }
    return result;
}

bool Evaluation::Loops(std::string_view target) const
{
    // Compared in the same folded form that OnTheWay stores, so names written differently but
    // folding alike are the same domain.
    const std::string folded = FoldedDnsName(target);
    return std::find(way_.begin(), way_.end(), folded) != way_.end();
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
    // ptr and exists are not evaluated. Reaching one ends the check with CannotTell before any
    // look-up is counted.
    case Mechanism::Ptr:
    case Mechanism::Exists:
        return Step::Ending(Outcome(Result::CannotTell, Problem::NotEvaluated, directive.Text, domain));
    case Mechanism::Include:
    case Mechanism::A:
    case Mechanism::Mx:
        break;
    }
    // Only include, a and mx get this far; a macro in the target cannot be expanded, so the check
    // ends with CannotTell.
    if (directive.DomainHasMacro) {
        return Step::Ending(Outcome(Result::CannotTell, Problem::NotEvaluated, directive.Text, domain));
    }
    // The count rises before the test, so the eleventh counted term ends the check. For example,
    // after nine includes and one redirect-free a, the next mx gives PermError.
    if (++lookups_ > MaxLookups) {
        return Step::Ending(Outcome(Result::PermError, Problem::TooManyLookups, directive.Text, domain));
    }
    // An a or mx with no domain, such as "mx" or "a/24", looks up the record's own domain.
    const std::string_view target = directive.Domain.empty() ? domain : std::string_view(directive.Domain);
    if (directive.Kind == Mechanism::Include) {
        return Include(target, directive, domain);
    }
    return directive.Kind == Mechanism::A ? Addresses(target, directive, domain) : Exchanges(target, directive, domain);
}

Step Evaluation::Include(std::string_view target, const Directive& directive, std::string_view domain)
{
    if (Loops(target)) {
        return Step::Ending(Outcome(Result::PermError, Problem::Loop, directive.Text, domain));
    }
    const auto result = CheckHost(target);
    if (!result) {
        return Step::Waiting();
    }
    // Only a Pass of the included record is a match. Fail, SoftFail and Neutral only make the
    // include miss, so evaluation goes on to the next term.
    switch (result->Is) {
    case Result::Pass:
        return Step::Matches(Match::Yes);
    case Result::Fail:
    case Result::SoftFail:
    case Result::Neutral:
        return Step::Matches(Match::No);
    case Result::None:
        return Step::Ending(Outcome(Result::PermError, Problem::IncludeWithoutRecord, directive.Text, domain));
    case Result::PermError:
    case Result::TempError:
    // PermError, TempError and CannotTell of the included record end the whole check with that
    // same outcome, keeping its detail and domain.
    case Result::CannotTell:
    case Result::Count:
        break;
    }
    return Step::Ending(*result);
}

Step Evaluation::Addresses(std::string_view target, const Directive& directive, std::string_view domain)
{
    Step step;
    const auto addresses = AddressesOf(target, step);
    if (!addresses) {
        return step;
    }
    // An answer with no addresses of the asked families counts as a void look-up; otherwise the
    // term matches if any address falls in the term's prefix.
    return addresses->empty() ? Void(Match::No, directive, domain) : Step::Matches(MatchAny(*addresses, directive));
}

Step Evaluation::Exchanges(std::string_view target, const Directive& directive, std::string_view domain)
{
    const DnsAnswer* mx = book_.Find(DnsQuestion::For(target, RecordType::Mx));
    if (mx == nullptr) {
        return Step::Waiting();
    }
    if (!mx->Answered()) {
        return Step::Ending(Outcome(Result::TempError, Problem::NoAnswer, target, domain, mx->Failure));
    }
    // An MX answer with no records is a void look-up.
    if (mx->Empty()) {
        return Void(Match::No, directive, domain);
    }
    // This is tested before any address is read, so eleven exchanges give PermError even when the
    // first would match.
    if (mx->Exchanges.size() > MaxMxNames) {
        return Step::Ending(Outcome(Result::PermError, Problem::TooManyMxNames, directive.Text, domain));
    }
    // Every exchange's addresses are asked for at once.
    for (const MxRecord& record : mx->Exchanges) {
        for (const RecordType type : AddressTypes()) {
            if (!record.Exchange.empty()) {
                book_.Want(DnsQuestion::For(record.Exchange, type));
            }
        }
    }
    // Null MX entries add no addresses, so an answer holding only those matches nothing without
    // counting as void.
    std::vector<IpAddress> all;
    for (const MxRecord& record : mx->Exchanges) {
        if (record.Exchange.empty()) {
            continue;  // a null MX names no host
        }
        Step step;
        // The first exchange whose addresses are missing or unanswered ends the term with Waiting
        // or TempError, even if other exchanges are complete.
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
    // Every family is looked at before waiting is reported. An unanswered question of one family
    // gives TempError even while another family's answer is still missing, and an empty answer
    // adds nothing.
    for (const RecordType type : AddressTypes()) {
        const DnsAnswer* answer = book_.Find(DnsQuestion::For(name, type));
        if (answer == nullptr) {
            waiting = true;
            continue;
        }
        if (!answer->Answered()) {
            step = Step::Ending(Outcome(Result::TempError, Problem::NoAnswer, name, name, answer->Failure));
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
Step Evaluation::Void(Match matched, const Directive& directive, std::string_view domain)
{
    // The first two empty answers pass through as no match; the third gives PermError.
    if (++voids_ > MaxVoidLookups) {
        return Step::Ending(Outcome(Result::PermError, Problem::TooManyVoidLookups, directive.Text, domain));
    }
    return Step::Matches(matched);
}

// With no known address, a network that holds public addresses might hold the unknown one, so the
// result is Maybe. A network without them cannot, so the result is No.
Match Evaluation::MatchNetwork(const IpAddress& network, int prefix) const
{
    if (!address_) {
        return network.NetworkHoldsPublic(prefix) ? Match::Maybe : Match::No;
    }
    return address_->InNetwork(network, prefix) ? Match::Yes : Match::No;
}

// Each address becomes a network with the term's prefix for its family, as in a/24//64. A Yes from
// any address wins at once, and Maybe outranks No.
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
    // A known address needs only its own family's record type; for an IPv4 address, AAAA questions
    // are never asked or waited on.
    return {address_->Kind() == IpAddress::Family::V4 ? RecordType::A : RecordType::Aaaa};
}

void Evaluation::Prefetch(const SpfRecord& record, std::string_view domain)
{
    int lookups = 0;
    for (const Directive& directive : record.Directives) {
        // The count covers this record only: ptr and exists use a slot though nothing is asked for
        // them, and look-ups spent by enclosing records are not subtracted.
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
    // The redirect is asked for only if it would fall within ten after the directives above. When
    // lookups reaches 10 it would be the eleventh, and is skipped.
    if (record.Redirect && !record.RedirectHasMacro && lookups < MaxLookups) {
        book_.Want(DnsQuestion::For(*record.Redirect, RecordType::Txt));
    }
}

// Any address the record fails, leaves neutral, or meets with a missing or broken record makes it
// Wrong. Wrong outranks CannotTell from unanswered questions or unevaluated terms, and only all
// Pass gives Ok.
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

SpfFinding Finding(SpfFinding::Kind kind, Verdict verdict)
{
    SpfFinding finding;
    finding.Found = kind;
    finding.Judged = verdict;
    return finding;
}

// The record's "all", where it lets every server pass or be neutral.
std::string AllowingEveryServer(const SpfRecord& record)
{
    // Only the first all matters, because it always matches and evaluation never reaches terms
    // after it. An empty result means there is none, or it is - or ~.
    const auto all = std::find_if(record.Directives.begin(), record.Directives.end(),
                                  [](const Directive& directive) { return directive.Kind == Mechanism::All; });
    if (all == record.Directives.end() ||
        (all->Result != SpfRecord::Qualifier::Pass && all->Result != SpfRecord::Qualifier::Neutral)) {
        return {};
    }
    return all->Text;
}

}  // namespace

std::optional<SpfOutcome> CheckSpfHost(std::string_view domain, const std::optional<IpAddress>& address,
                                       AnswerBook& book)
{
    // A fresh Evaluation for each call, so the look-up and void counts and the way start empty for
    // every address.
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
    SpfFinding finding = Finding(SpfFinding::Kind::Evaluated, Verdict::CannotTell);
    // The last name in the TXT answer's chain, or empty when the chain is empty. A parse problem
    // below names it in place of the asked domain.
    finding.CanonicalName = txt->Chain.empty() ? std::string() : txt->Chain.back();
    finding.Records = SpfRecordsOf(*txt, &finding.Strings);
    if (finding.Records.empty()) {
        finding.Found = SpfFinding::Kind::NoRecord;
        finding.Judged = Verdict::Missing;
        return finding;
    }
    // Two or more records are Wrong without any evaluation.
    if (finding.Records.size() > 1) {
        finding.Found = SpfFinding::Kind::TwoRecords;
        finding.Judged = Verdict::Wrong;
        return finding;
    }
    const SpfRecord::Parsed parsed = SpfRecord::Parse(finding.Records.front());
    if (!parsed.Record) {
        finding.Found = SpfFinding::Kind::BadRecord;
        finding.Judged = Verdict::Wrong;
        finding.Problem =
            Outcome(Result::PermError, parsed.Duplicate ? Problem::DuplicateModifier : Problem::BadRecord,
                    parsed.BadTerm, finding.CanonicalName.empty() ? FoldedDnsName(domain) : finding.CanonicalName);
        return finding;
    }
    std::vector<std::optional<IpAddress>> addresses;
    for (const IpAddress& address : machine.PublicAddresses()) {
        addresses.emplace_back(address);
    }
    // With no public address, one evaluation runs for the unknown address, so a machine with only
    // private addresses still gets a judgment, possibly CannotTell.
    if (addresses.empty()) {
        addresses.emplace_back(std::nullopt);
    }
    bool complete = true;
    // Every address is evaluated even after one is pending, so each run asks ahead for its own
    // questions before the finding as a whole waits.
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
    // A record whose all lets every server pass or be neutral is Wrong, whatever the results for
    // each address.
    finding.AllowsEveryServer = AllowingEveryServer(*parsed.Record);
    finding.Judged = finding.AllowsEveryServer.empty() ? Judge(finding.Addresses) : Verdict::Wrong;
    return finding;
}

}  // namespace bootwell
