#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"

#include <optional>
#include <vector>

namespace bootwell {

// What receivers act on that the verdicts do not show: an exchange
// elsewhere at this machine's preference, every reverse name of an
// address, senders past SPF's tenth look-up where this machine passes
// before it, DMARC tags not in lower case. Nothing while an answer is still
// to come.
std::optional<std::vector<DnsAdvice>> AdviceFor(const DnsFindings& findings, AnswerBook& book);

}  // namespace bootwell
