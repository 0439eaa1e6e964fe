#include "probe/dns/SpfRepair.h"

#include "domain/DomainName.h"
#include "probe/dns/SpfCheck.h"
#include "probe/dns/SpfRecord.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <climits>
#include <variant>

namespace bootwell {

namespace {

using Result = SpfOutcome::Result;
using Problem = SpfOutcome::Problem;
using Terms = std::vector<std::string>;

// A record for a domain that has none: its mail exchanges may send.
const Terms NewRecord{"v=spf1", "mx", "-all"};
// What "+all" and "?all" become: others are not turned away, but marked.
constexpr std::string_view MarkOthers = "~all";

std::string Joined(const Terms& terms)
{
    std::string text;
    for (const std::string& term : terms) {
        text += (text.empty() ? "" : " ") + term;
    }
    return text;
}

SpfRepair ByHand(SpfOutcome problem)
{
    SpfRepair repair;
    repair.Problem = std::move(problem);
    return repair;
}

SpfRepair Publish(const Terms& terms)
{
    SpfRepair repair;
    repair.Record = Joined(terms);
    return repair;
}

SpfOutcome PermanentError(Problem problem, std::string_view domain)
{
    SpfOutcome outcome;
    outcome.Is = Result::PermError;
    outcome.Why = problem;
    outcome.Domain = domain;
    return outcome;
}

// The terms without those the reader refuses, one at a time: it stops at
// the first, and at the second of a modifier given twice.
Terms WithoutBadTerms(Terms terms)
{
    for (std::size_t round = terms.size(); round > 0; --round) {
        const SpfRecord::Parsed parsed = SpfRecord::Parse(Joined(terms));
        if (parsed.Record) {
            break;
        }
        const auto bad = parsed.Duplicate ? std::find(terms.rbegin(), terms.rend() - 1, parsed.BadTerm).base() - 1
                                          : std::find(terms.begin() + 1, terms.end(), parsed.BadTerm);
        if (bad == terms.begin() || bad == terms.end()) {
            break;
        }
        terms.erase(bad);
    }
    return terms;
}

// The one directive a term is; nothing for a modifier.
std::optional<SpfRecord::Directive> DirectiveOf(std::string_view term)
{
    const SpfRecord::Parsed parsed = SpfRecord::Parse("v=spf1 " + std::string(term));
    if (!parsed.Record || parsed.Record->Directives.size() != 1) {
        return std::nullopt;
    }
    return parsed.Record->Directives.front();
}

bool SameTerm(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase(a, b); }

// Two records as one that allows what either allows: their directives in
// order, each once, then the most lenient of their "all" (if each has one),
// then the first explanation. Nothing where a redirect would have to be
// merged, whose meaning depends on its place.
std::optional<Terms> Merged(const std::vector<std::string>& records)
{
    Terms terms{"v=spf1"};
    Terms modifiers;
    // -all, ~all, ?all, +all: the higher, the more lenient.
    int lenient = -1;
    bool everyHasAll = true;
    for (const std::string& record : records) {
        const Terms own = WithoutBadTerms(SpfRecord::Terms(record));
        const SpfRecord::Parsed parsed = SpfRecord::Parse(Joined(own));
        if (!parsed.Record || parsed.Record->Redirect) {
            return std::nullopt;
        }
        bool hasAll = false;
        for (auto term = own.begin() + 1; term != own.end(); ++term) {
            if (SpfRecord::IsModifier(*term)) {
                if (modifiers.empty()) {
                    modifiers.push_back(*term);
                }
                continue;
            }
            const auto directive = DirectiveOf(*term);
            if (directive && directive->Kind == SpfRecord::Mechanism::All) {
                constexpr SpfRecord::Qualifier ByLeniency[] = {
                    SpfRecord::Qualifier::Fail, SpfRecord::Qualifier::SoftFail, SpfRecord::Qualifier::Neutral,
                    SpfRecord::Qualifier::Pass};
                const auto rank = std::find(std::begin(ByLeniency), std::end(ByLeniency), directive->Result);
                lenient = std::max(lenient, static_cast<int>(rank - std::begin(ByLeniency)));
                hasAll = true;
                break;  // nothing after "all" is ever reached
            }
            if (std::none_of(terms.begin(), terms.end(), [&](const std::string& t) { return SameTerm(t, *term); })) {
                terms.push_back(*term);
            }
        }
        everyHasAll = everyHasAll && hasAll;
    }
    if (everyHasAll && lenient >= 0) {
        terms.emplace_back(lenient == 0 ? "-all" : std::string(MarkOthers));
    }
    terms.insert(terms.end(), modifiers.begin(), modifiers.end());
    return terms;
}

// Where a term goes that is to decide before the directive at that place
// among the record's directives; for none, after the last directive, so
// that the modifiers (redirect= above all, RFC 7208 section 6.1) stay last.
std::size_t PlaceBefore(const Terms& terms, int directive)
{
    int seen = 0;
    std::size_t afterLast = 1;
    for (std::size_t i = 1; i < terms.size(); ++i) {
        if (SpfRecord::IsModifier(terms[i])) {
            continue;
        }
        if (seen++ == directive) {
            return i;
        }
        afterLast = i + 1;
    }
    return afterLast;
}

bool Refuses(Result result)
{
    return result == Result::Fail || result == Result::SoftFail || result == Result::Neutral || result == Result::None;
}

std::string TermFor(const IpAddress& address)
{
    return (address.Kind() == IpAddress::Family::V4 ? "ip4:" : "ip6:") + address.Text();
}

// Who is to pass, and through which term.
struct Candidate {
    std::optional<IpAddress> Address;
    std::string Term;
    bool Ours = false;
};

// check_host() for each candidate under the terms as the domain's record;
// nothing while an answer is still to come.
std::optional<std::vector<SpfOutcome>> Evaluate(const Terms& terms, std::string_view domain,
                                                const std::vector<Candidate>& candidates, AnswerBook& published)
{
    AnswerBook trial = published;
    DnsAnswer record;
    record.Result = DnsAnswer::Outcome::Records;
    record.Texts.push_back(Joined(terms));
    trial.Add(DnsQuestion::For(domain, RecordType::Txt), std::move(record));
    std::vector<SpfOutcome> outcomes;
    for (const Candidate& candidate : candidates) {
        if (auto outcome = CheckSpfHost(domain, candidate.Address, trial)) {
            outcomes.push_back(std::move(*outcome));
        }
    }
    for (const DnsQuestion& question : trial.TakeNeeded()) {
        published.Want(question);
    }
    if (outcomes.size() < candidates.size()) {
        return std::nullopt;
    }
    return outcomes;
}

const SpfOutcome* FirstBroken(const std::vector<SpfOutcome>& outcomes)
{
    const auto broken = std::find_if(outcomes.begin(), outcomes.end(),
                                     [](const SpfOutcome& outcome) { return outcome.Is == Result::PermError; });
    return broken == outcomes.end() ? nullptr : &*broken;
}

// The terms with those of the candidates the record refuses, each once,
// placed so that they decide first; `senders` too or only ours.
Terms WithMissing(Terms terms, const std::vector<Candidate>& candidates, const std::vector<SpfOutcome>& outcomes,
                  bool senders)
{
    int decidedBy = INT_MAX;
    Terms missing;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!Refuses(outcomes[i].Is) || (!candidates[i].Ours && !senders)) {
            continue;
        }
        if (outcomes[i].Directive >= 0) {
            decidedBy = std::min(decidedBy, outcomes[i].Directive);
        }
        if (std::find(missing.begin(), missing.end(), candidates[i].Term) == missing.end()) {
            missing.push_back(candidates[i].Term);
        }
    }
    const auto at = terms.begin() + static_cast<std::ptrdiff_t>(PlaceBefore(terms, decidedBy));
    terms.insert(at, missing.begin(), missing.end());
    return terms;
}

// The terms, with a term for each of this machine's public addresses, and
// each sender's, that would not pass, placed so that it decides first; a
// sender's term that would break the record is left out, and the sender
// said to fail.
std::optional<SpfRepair> Allowing(const Terms& terms, std::string_view domain, const ThisMachine& machine,
                                  AnswerBook& published, const std::vector<SpfSender>& senders)
{
    std::vector<Candidate> candidates;
    for (const IpAddress& address : machine.PublicAddresses()) {
        candidates.push_back({address, TermFor(address), true});
    }
    for (const SpfSender& sender : senders) {
        candidates.push_back({sender.Address, sender.Term, false});
    }
    const auto before = Evaluate(terms, domain, candidates, published);
    if (!before) {
        return std::nullopt;
    }
    if (const SpfOutcome* broken = FirstBroken(*before)) {
        return ByHand(*broken);
    }
    const Terms everyone = WithMissing(terms, candidates, *before, true);
    if (everyone == terms) {
        return Publish(terms);
    }
    const auto after = Evaluate(everyone, domain, candidates, published);
    if (!after) {
        return std::nullopt;
    }
    const SpfOutcome* broken = FirstBroken(*after);
    if (broken == nullptr) {
        return Publish(everyone);
    }
    const Terms ours = WithMissing(terms, candidates, *before, false);
    const auto oursAfter = Evaluate(ours, domain, candidates, published);
    if (!oursAfter) {
        return std::nullopt;
    }
    if (const SpfOutcome* stillBroken = FirstBroken(*oursAfter)) {
        return ByHand(*stillBroken);
    }
    SpfRepair repair = Publish(ours);
    repair.Problem = *broken;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].Ours && Refuses((*oursAfter)[i].Is)) {
            repair.WouldFail.push_back(senders[i - (candidates.size() - senders.size())]);
        }
    }
    return repair;
}

// Whether the term is an a or mx whose look-up finds nothing, for an
// address of either family: dropping it drops no sender. Nothing while an
// answer is still to come.
std::optional<bool> Void(std::string_view term, std::string_view domain, AnswerBook& book)
{
    const auto directive = DirectiveOf(term);
    if (!directive || directive->DomainHasMacro ||
        (directive->Kind != SpfRecord::Mechanism::A && directive->Kind != SpfRecord::Mechanism::Mx)) {
        return false;
    }
    const std::string target = directive->Domain.empty() ? std::string(domain) : directive->Domain;
    std::vector<RecordType> types{RecordType::Mx};
    if (directive->Kind == SpfRecord::Mechanism::A) {
        types = {RecordType::A, RecordType::Aaaa};
    }
    bool empty = true;
    for (const RecordType type : types) {
        const DnsAnswer* answer = book.Find(DnsQuestion::For(target, type));
        if (answer == nullptr) {
            return std::nullopt;
        }
        empty = empty && answer->Empty();
    }
    return empty;
}

// The record without its a and mx terms that find nothing (RFC 7208
// section 4.6.4 allows two such look-ups); nothing while an answer is
// still to come.
std::optional<Terms> WithoutVoidTerms(Terms terms, std::string_view domain, AnswerBook& book)
{
    Terms kept{terms.front()};
    bool known = true;
    for (auto term = terms.begin() + 1; term != terms.end(); ++term) {
        const auto isVoid = Void(*term, domain, book);
        known = known && isVoid.has_value();
        if (!isVoid.value_or(false)) {
            kept.push_back(*term);
        }
    }
    if (!known) {
        return std::nullopt;
    }
    return kept;
}

// The domain's own record with what is wrong in it put right; a problem
// that only a hand can put right; nothing while an answer is still to come.
std::optional<std::variant<Terms, SpfOutcome>> Repaired(const SpfFinding& spf, std::string_view domain,
                                                        const ThisMachine& machine, AnswerBook& book)
{
    switch (spf.Found) {
    case SpfFinding::Kind::NoRecord:
    case SpfFinding::Kind::NoAnswer:
        return NewRecord;
    case SpfFinding::Kind::BadRecord:
        return WithoutBadTerms(SpfRecord::Terms(spf.Records.front()));
    case SpfFinding::Kind::TwoRecords:
        if (auto merged = Merged(spf.Records)) {
            return std::move(*merged);
        }
        return PermanentError(Problem::TwoRecords, domain);
    case SpfFinding::Kind::Evaluated:
        break;
    }
    Terms terms = SpfRecord::Terms(spf.Records.front());
    for (const SpfAddressFinding& address : spf.Addresses) {
        const SpfOutcome& outcome = address.Outcome;
        if (outcome.Is != Result::PermError) {
            continue;
        }
        // The record's own terms that find nothing let nobody pass; those
        // of another domain's record are for a hand, which the evaluation
        // of what is left then says.
        if (outcome.Why == Problem::TooManyVoidLookups) {
            auto kept = WithoutVoidTerms(terms, domain, book);
            if (!kept) {
                return std::nullopt;
            }
            terms = std::move(*kept);
            continue;
        }
        // An include of the domain itself adds nothing but the loop.
        if (outcome.Why != Problem::Loop || outcome.Domain != FoldedDnsName(domain)) {
            return outcome;
        }
        if (const auto own = std::find(terms.begin() + 1, terms.end(), outcome.Detail); own != terms.end()) {
            terms.erase(own);
        }
    }
    if (!spf.AllowsEveryServer.empty()) {
        // Behind a router, this machine's public address cannot be put in
        // the place of "+all", which may be all that lets it send.
        if (machine.PublicAddresses().empty()) {
            SpfOutcome unknown = PermanentError(Problem::PublicAddressUnknown, FoldedDnsName(domain));
            unknown.Is = Result::CannotTell;
            unknown.Detail = spf.AllowsEveryServer;
            return unknown;
        }
        const auto all = std::find(terms.begin() + 1, terms.end(), spf.AllowsEveryServer);
        if (all != terms.end()) {
            *all = MarkOthers;
        }
    }
    return terms;
}

}  // namespace

std::optional<SpfRepair> SpfRepair::For(const SpfFinding& spf, std::string_view domain, const ThisMachine& machine,
                                        AnswerBook& published, const std::vector<SpfSender>& senders)
{
    auto repaired = Repaired(spf, domain, machine, published);
    if (!repaired) {
        return std::nullopt;
    }
    if (auto* problem = std::get_if<SpfOutcome>(&*repaired)) {
        return ByHand(std::move(*problem));
    }
    return Allowing(std::get<Terms>(*repaired), domain, machine, published, senders);
}

}  // namespace bootwell
