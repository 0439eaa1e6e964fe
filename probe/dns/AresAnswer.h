#pragma once

#include "probe/dns/DnsAnswer.h"

#include <span>

namespace bootwell {

// A DNS message read into an answer: the records of the type asked for, in
// the order the message holds them; NoData when it holds none of them (a
// CNAME alone, say); Unreadable when it cannot be read. Names that are not
// host names are refused by the reader, so that none reaches a report or a
// question. c-ares reads the message; this is all of our code that sees
// its bytes.
DnsAnswer ReadRecords(RecordType type, std::span<const unsigned char> message);

// A question's outcome as c-ares gives it to the callback of ares_query:
// its status (ARES_SUCCESS, ARES_ENOTFOUND, ARES_ETIMEOUT, ...) and the
// message, when one came.
DnsAnswer AnswerFromAres(RecordType type, int status, std::span<const unsigned char> message);

}  // namespace bootwell
