#pragma once

#include "probe/dns/DnsAnswer.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bootwell {

// The answers a check has so far, and the questions it still needs. The
// checks read their answers here and nowhere else: while the answers are
// coming, a question without one is noted and the check tries again when
// more have come; once the book is closed (the deadline has passed), such
// a question reads as timed out. So the checks are plain functions of the
// answers, and their tests need no server.
//
// A name that is an alias (CNAME) is answered for the end of its chain: where
// the server gave the aliases but not what the last of them holds (an
// authoritative server does so for a target outside its zone), the book
// asks for the last name itself and answers with what that holds, the
// whole chain noted.
class AnswerBook {
public:
    // More aliases than a resolver follows.
    static constexpr std::size_t MostAliases = 8;

    // The answer; nothing while it is still to come, after noting that the
    // question is needed.
    const DnsAnswer* Find(const DnsQuestion& question);
    // Notes a question that will be needed, so that it goes out beside the
    // ones needed now.
    void Want(const DnsQuestion& question);
    // The answer to the question, in place of any before it.
    void Add(const DnsQuestion& question, DnsAnswer answer);
    // The questions needed and not handed out before.
    std::vector<DnsQuestion> TakeNeeded();
    // From now on a missing answer is one that timed out.
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }

    // The name the given one is an alias of, at the end of its chain, as
    // any answer about it showed; nothing when none showed it an alias.
    std::optional<std::string> CanonicalName(std::string_view name) const;

private:
    // The answer as the server gave it; nothing while it is still to come.
    const DnsAnswer* Stored(const DnsQuestion& question);
    // The answer at the end of the chain the stored one begins.
    const DnsAnswer* Followed(const DnsQuestion& question, const DnsAnswer& first);

    std::map<DnsQuestion, DnsAnswer> answers_;
    std::map<DnsQuestion, DnsAnswer> followed_;
    std::set<DnsQuestion> handedOut_;
    std::vector<DnsQuestion> needed_;
    bool closed_ = false;
};

}  // namespace bootwell
