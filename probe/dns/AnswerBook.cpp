/*
 * Keeps each question's answer as stored, and asks for what is missing. A missing question is
 * queued once through Want for TakeNeeded; after Close it is stored as timed out instead. When a
 * stored answer ends at an alias, Followed asks for the last alias name with the same type, joins
 * the chains, and caches the result in followed_, which Add clears.
 */
#include "probe/dns/AnswerBook.h"

#include "domain/DomainName.h"

#include <algorithm>

namespace bootwell {

namespace {

// The server named aliases and no more: what the last one holds is still
// to be asked.
bool EndsAtAlias(const DnsAnswer& answer)
{
    return answer.Result == DnsAnswer::Outcome::NoData && !answer.Chain.empty();
}

}  // namespace

const DnsAnswer* AnswerBook::Find(const DnsQuestion& question)
{
    const DnsAnswer* answer = Stored(question);
    if (answer == nullptr || !EndsAtAlias(*answer)) {
        return answer;
    }
    // Only an answer that ends at an alias is followed; every other stored answer is returned as
    // is.
    return Followed(question, *answer);
}

const DnsAnswer* AnswerBook::Followed(const DnsQuestion& question, const DnsAnswer& first)
{
    if (const auto found = followed_.find(question); found != followed_.end()) {
        return &found->second;
    }
    DnsAnswer merged = first;
    const DnsAnswer* last = &first;
    // Example: a asks A, stored NoData with chain [b]; b's answer holds chain [c] and records, so
    // merged becomes b's answer with chain [b, c] and the loop stops.
    while (EndsAtAlias(*last)) {
        std::vector<std::string> chain = merged.Chain;
        last = Stored({chain.back(), question.Type});
        if (last == nullptr) {
            // Not cached: Stored has already queued the next name, so a later Find tries again.
            return nullptr;
        }
        const bool loops = std::any_of(last->Chain.begin(), last->Chain.end(), [&](const std::string& name) {
            return name == question.Name || std::find(chain.begin(), chain.end(), name) != chain.end();
        });
        chain.insert(chain.end(), last->Chain.begin(), last->Chain.end());
        // Eight aliases pass; a ninth gives a failed answer that still carries the chain.
        if (loops || chain.size() > MostAliases) {
            merged = DnsAnswer::Failed(NoAnswerReason::Unreadable, loops ? "its CNAME records go round in a loop"
                                                                         : "too long a chain of CNAME records");
            merged.Chain = std::move(chain);
            break;
        }
        merged = *last;
        merged.Chain = std::move(chain);
    }
    return &followed_.emplace(question, std::move(merged)).first->second;
}

std::optional<std::string> AnswerBook::CanonicalName(std::string_view name) const
{
    const std::string folded = FoldedDnsName(name);
    // Walks every stored question with this folded name, from the A one onward in map order.
    for (auto entry = answers_.lower_bound({folded, RecordType::A});
         entry != answers_.end() && entry->first.Name == folded; ++entry) {
        if (entry->second.Chain.empty()) {
            continue;
        }
        const auto followed = followed_.find(entry->first);
        // The followed chain is preferred, as it runs to the real end.
        return (followed != followed_.end() ? followed->second : entry->second).Chain.back();
    }
    return std::nullopt;
}

const DnsAnswer* AnswerBook::Stored(const DnsQuestion& question)
{
    if (const auto found = answers_.find(question); found != answers_.end()) {
        return &found->second;
    }
    if (closed_) {
        // Stored so that later finds read the same timeout.
        return &answers_.emplace(question, DnsAnswer::Failed(NoAnswerReason::TimedOut)).first->second;
    }
    Want(question);
    return nullptr;
}

void AnswerBook::Want(const DnsQuestion& question)
{
    // handedOut_ lets a question out only once, even after TakeNeeded has emptied needed_.
    if (!closed_ && !answers_.contains(question) && handedOut_.insert(question).second) {
        needed_.push_back(question);
    }
}

void AnswerBook::Add(const DnsQuestion& question, DnsAnswer answer)
{
    answers_[question] = std::move(answer);
    // A chain followed before may have passed through it.
    followed_.clear();
}

std::vector<DnsQuestion> AnswerBook::TakeNeeded() { return std::exchange(needed_, {}); }

}  // namespace bootwell
