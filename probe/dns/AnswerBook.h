#pragma once

#include "probe/dns/DnsAnswer.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace bootwell {

// The answers a check has so far, and the questions it still needs. The
// checks read their answers here and nowhere else: while the answers are
// coming, a question without one is noted and the check tries again when
// more have come; once the book is closed (the deadline has passed), such
// a question reads as timed out. So the checks are plain functions of the
// answers, and their tests need no server.
class AnswerBook {
public:
    // The answer; nothing while it is still to come, after noting that the
    // question is needed.
    const DnsAnswer* Find(const DnsQuestion& question);
    // Notes a question that will be needed, so that it goes out beside the
    // ones needed now.
    void Want(const DnsQuestion& question);
    void Add(const DnsQuestion& question, DnsAnswer answer);
    // The questions needed and not handed out before.
    std::vector<DnsQuestion> TakeNeeded();
    // From now on a missing answer is one that timed out.
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }

    const std::map<DnsQuestion, DnsAnswer>& Answers() const { return answers_; }

private:
    std::map<DnsQuestion, DnsAnswer> answers_;
    std::set<DnsQuestion> handedOut_;
    std::vector<DnsQuestion> needed_;
    bool closed_ = false;
};

}  // namespace bootwell
