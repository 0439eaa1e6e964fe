#pragma once

namespace bootwell {

// This process, and whether another process still runs.
unsigned long CurrentProcessId();
bool ProcessIsRunning(unsigned long id);

}  // namespace bootwell
