#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"
#include "probe/dns/ThisMachine.h"

#include <optional>
#include <string_view>

namespace bootwell {

// The domain's MX records and where each exchange leads; without MX, where
// mail goes instead. Nothing while an answer it needs is still to come.
std::optional<MxFinding> CheckMx(std::string_view domain, const ThisMachine& machine, AnswerBook& book);

}  // namespace bootwell
