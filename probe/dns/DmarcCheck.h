#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"

#include <optional>
#include <string_view>

namespace bootwell {

// The domain's DMARC policy as receivers find it (RFC 7489 section 6.6.3):
// the record at _dmarc.<domain>, or where there is none, the one at
// _dmarc.<organisational domain>, whose policy for subdomains applies.
// Both are asked for at once. Nothing while an answer is still to come.
std::optional<DmarcFinding> CheckDmarc(std::string_view domain, AnswerBook& book);

}  // namespace bootwell
