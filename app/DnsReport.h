#pragma once

#include "probe/dns/DnsFindings.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace bootwell {

class DisplayTexts;

// The report's two DNS sections, from a check's findings. Their headings
// and the zone lines are fixed; every other line is a text of the
// language file's [InitResult], with what came from the network escaped
// as a zone file writes it.

// "DNS for <domain>:" and a line for each finding, or the one line of a
// resolver that did not answer.
std::vector<std::string> DnsSectionLines(const DisplayTexts& texts, const DnsFindings& findings);

// "Records to publish for <domain>:" and the zone lines, each removal and
// request as a comment line; nothing when there is nothing to publish.
std::vector<std::string> PublishSectionLines(const DisplayTexts& texts, const DnsFindings& findings);

// The "dns" value of --json:
//   {"domain", "server", "answered", "reason", "detail",
//    "findings": [{"type", "name", "found", "verdict", ...}],
//    "publish": [{"action", "name", "type", "data"}]}
// reason and detail only when the resolver did not answer (then findings
// and publish are empty). Verdicts are "ok", "missing", "wrong" and
// "cannot-tell"; "found" is what DNS holds (null when it did not answer).
nlohmann::ordered_json DnsJson(const DnsFindings& findings);

}  // namespace bootwell
