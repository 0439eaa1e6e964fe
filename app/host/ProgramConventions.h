#pragma once

#include <string_view>

namespace bootwell {

// What every message the command line's forms write to standard error
// begins with, before ": ".
inline constexpr std::string_view ProgramName = "bootwell";

// What those forms end with: 0 when everything asked for was done, 1 when
// the run or undo did not do all of it, 2 when it was not understood. An
// interrupt ends with its own codes (RunInterrupt).
inline constexpr int ExitSucceeded = 0;
inline constexpr int ExitRunFailed = 1;
inline constexpr int ExitUsage = 2;
// --undo took the run back, but standard output could not say so: not
// 1, which tells a script that nothing was restored and may be retried.
inline constexpr int ExitUndoneUnsaid = 4;
// --undo RUN: no run of that name was made here, or it was pruned: neither
// taking back another run nor trying again would help a script.
inline constexpr int ExitNoSuchRun = 5;

}  // namespace bootwell
