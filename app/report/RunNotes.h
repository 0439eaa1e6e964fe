#pragma once

#include <string>
#include <vector>

namespace bootwell {

class DisplayTexts;
struct CheckedForm;
struct SetupOutcome;

// The lines of the report's "Notes:": what the run did, or left as it was,
// that its outcome lines do not say and the administrator should know. A
// mailbox that existed kept its password, whatever was typed; --open-relay
// turned off the authentication that system.cfg required; the bounce
// address the run sets replaced another the administrator had set; a file
// replaced
// was cut off from its other hard links, which keep the old text. None
// when there is nothing to note.
std::vector<std::string> RunNotes(const DisplayTexts& texts, const CheckedForm& form, const SetupOutcome& outcome);

}  // namespace bootwell
