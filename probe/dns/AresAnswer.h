#pragma once

#include "probe/dns/DnsAnswer.h"

#include <span>

namespace bootwell {

// A DNS message read into the answer to a question: the records of the
// question's type that its name holds, or the name its CNAME chain ends
// at, in the order the message holds them; NoData when it holds none of
// them (a CNAME alone, say). A record owned by a name the question does not
// lead to (but a DNAME's), or one of the type or a CNAME beside the chain,
// makes the message no answer to it (OtherName), whatever else it holds: a
// server that answers for another name is not believed for this one. A
// message cut short (TC) is no answer (Truncated), whatever it holds (RFC
// 2181 section 9): its missing records are not "no record". Unreadable
// when the message cannot be read, or names what is no host name where a
// host name belongs, so that none reaches a report or a question. c-ares
// expands the names; this is all of our code that sees the message's
// bytes.
DnsAnswer ReadRecords(const DnsQuestion& question, std::span<const unsigned char> message, bool noSuchName = false);

// A question's outcome as c-ares gives it to the callback of ares_query:
// its status (ARES_SUCCESS, ARES_ENOTFOUND, ARES_ETIMEOUT, ...) and the
// message, when one came.
DnsAnswer AnswerFromAres(const DnsQuestion& question, int status, std::span<const unsigned char> message);

// The answer to a question asked again over TCP after its answer over UDP
// came cut short: a refused connection or a time-out then is said as
// such, since the server did answer over UDP.
DnsAnswer SaidOverTcp(DnsAnswer answer);

// Whether the message has its TC bit set.
bool IsTruncated(std::span<const unsigned char> message);

}  // namespace bootwell
