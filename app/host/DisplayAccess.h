#pragma once

namespace bootwell {

// Whether there is a display to show the wizard's window on (Linux): one
// named by the environment, as the toolkit looks for it. Without one the
// toolkit could only fail, and the unattended mode is the way.
bool DisplayIsNamed();

// Says on standard error which display could not be opened, or that none
// is named, and that the unattended mode needs none.
void SayNoDisplay();

}  // namespace bootwell
