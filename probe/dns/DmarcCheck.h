#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"

#include <optional>
#include <string_view>

namespace bootwell {

// The domain's DMARC record at _dmarc.<domain> and its policy. Nothing
// while its answer is still to come.
std::optional<DmarcFinding> CheckDmarc(std::string_view domain, AnswerBook& book);

}  // namespace bootwell
