#pragma once

#include <functional>
#include <vector>

namespace bootwell::bench {

// Seconds one call of the step takes: the mean over as many calls as fill
// at least minSeconds, so that short steps are timed over many calls.
double SecondsPerCall(const std::function<void()>& step, double minSeconds);

// Times each step once per round, in turn, so that a machine that slows
// down or speeds up meanwhile does so for all of them alike; the median
// seconds per call of each, in the order given.
std::vector<double> InterleavedMedians(int rounds, const std::vector<std::function<void()>>& steps,
                                       double minSeconds = 0);

}  // namespace bootwell::bench
