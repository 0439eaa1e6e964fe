#pragma once

#include <optional>
#include <string>

namespace bootwell {

class DisplayTexts;
struct CheckedForm;
struct SetupOutcome;

// What a dry run shows, with the report's CR LF line ends: the diff of
// each file the run would change, then what it would do in plain words
// ("would add the domain other.org", "the mailbox admin@example.com
// exists"), then why a change would not be saved. `smtpBefore` is what
// system.cfg required before, which tells a switch from a setting that
// stays. The services are not probed, so nothing is said of them.
std::string PreviewReport(const DisplayTexts& texts, const CheckedForm& form, const SetupOutcome& outcome,
                          std::optional<bool> smtpBefore);

}  // namespace bootwell
