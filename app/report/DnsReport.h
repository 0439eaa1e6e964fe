#pragma once

#include "probe/dns/DnsFindings.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

class DisplayTexts;

// The report's two DNS sections, from a check's findings. Their headings
// and the zone lines are fixed; every other line is a text of the
// language file's [InitResult], with what came from the network escaped
// as a zone file writes it.

// "DNS for <domain>:", a line for each finding and then the advice lines,
// or the one line of a resolver that did not answer.
std::vector<std::string> DnsSectionLines(const DisplayTexts& texts, const DnsFindings& findings);

// The section's heading alone: "DNS for <domain>:".
std::string DnsSectionHeading(const DnsFindings& findings);

// The section's lines after its heading, by finding (MX, SPF, DMARC, then
// each reverse name), each group with the finding's verdict; a resolver
// that did not answer is one group that cannot tell.
struct DnsVerdictLines {
    Verdict Judged = Verdict::CannotTell;
    std::vector<std::string> Lines;
};
std::vector<DnsVerdictLines> DnsFindingLines(const DisplayTexts& texts, const DnsFindings& findings);

// The advice lines, which the section ends with: what is worth saying but
// not wrong, which changes no verdict and no check state.
std::vector<std::string> DnsAdviceLines(const DisplayTexts& texts, const DnsFindings& findings);

// "Records to publish for <domain>:" and the zone lines, each removal and
// request as a comment line; nothing when there is nothing to publish.
std::vector<std::string> PublishSectionLines(const DisplayTexts& texts, const DnsFindings& findings);

// The "dns" value of --json:
//   {"domain", "server", "answered", "reason", "detail",
//    "findings": [{"type", "name", "cname", "found", "verdict", ...}],
//    "publish": [{"action", "name", "type", "data", "alias"}],
//    "advice": [{"kind", "about", "value", "names"}]}
// reason and detail only when the resolver did not answer (then findings
// and publish are empty). Verdicts are "ok", "missing", "wrong" and
// "cannot-tell"; "found" is what DNS holds (null when it did not answer);
// "cname" the name whose records were read where the name asked for is an
// alias. A step with an "alias" is to be taken at "name", the end of that
// alias's chain; "fix-by-hand" names its "problem", "term" and "at", and
// so does "sender-would-fail" beside the "sender" and the "senderTerm" that
// would let it pass; "no-mail-host" names the names it passed over
// ("taken").
nlohmann::ordered_json DnsJson(const DnsFindings& findings);

}  // namespace bootwell
