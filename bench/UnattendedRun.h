#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bootwell::bench {

// Four ports on 127.0.0.1 that nothing listens on, so a probe is refused
// at once instead of waiting for its time-out.
std::vector<int> ClosedLoopbackPorts(int count);

struct ProcessPeak {
    int64_t PeakBytes = 0;  // the child's peak resident set
    int ExitCode = -1;      // -1 when it did not exit normally
};

// Runs the program with the arguments and the given standard input, its
// output thrown away, and waits for it. The caller must be small while it
// forks: the child's peak counts the pages it shares with its parent
// until it runs the program.
ProcessPeak RunAndMeasure(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input);

// The resident set of this process now, in bytes.
int64_t CurrentResidentBytes();

}  // namespace bootwell::bench
