#include "probe/dns/AnswerBook.h"

namespace bootwell {

const DnsAnswer* AnswerBook::Find(const DnsQuestion& question)
{
    if (const auto found = answers_.find(question); found != answers_.end()) {
        return &found->second;
    }
    if (closed_) {
        return &answers_.emplace(question, DnsAnswer::Failed(NoAnswerReason::TimedOut)).first->second;
    }
    Want(question);
    return nullptr;
}

void AnswerBook::Want(const DnsQuestion& question)
{
    if (!closed_ && !answers_.contains(question) && handedOut_.insert(question).second) {
        needed_.push_back(question);
    }
}

void AnswerBook::Add(const DnsQuestion& question, DnsAnswer answer) { answers_[question] = std::move(answer); }

std::vector<DnsQuestion> AnswerBook::TakeNeeded() { return std::exchange(needed_, {}); }

}  // namespace bootwell
