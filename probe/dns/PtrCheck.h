#pragma once

#include "probe/dns/AnswerBook.h"
#include "probe/dns/DnsFindings.h"
#include "probe/dns/ThisMachine.h"

#include <optional>
#include <vector>

namespace bootwell {

// For each address of this machine that is neither loopback nor
// link-local: its reverse name and whether that name resolves back to it.
// A private address is no fault when it has none (the world never sees
// it); a machine with only private addresses gets a finding that the
// public address's reverse name cannot be looked up from here. Nothing
// while an answer it needs is still to come.
std::optional<std::vector<PtrFinding>> CheckPtr(const ThisMachine& machine, AnswerBook& book);

}  // namespace bootwell
