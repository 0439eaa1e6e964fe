/*
 * Times benchmark steps by repeating each one until it has run long enough, then takes the median
 * over several rounds. The rounds interleave the steps rather than running each step's rounds back
 * to back.
 */
#include "bench/Rounds.h"

#include <algorithm>
#include <chrono>

namespace bootwell::bench {

namespace {

// Sorts a copy. With an odd count it takes the middle value, so 7 rounds give the value at index
// 3. With an even count it averages the two middle values.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

double SecondsPerCall(const std::function<void()>& step, double minSeconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int calls = 0;
    std::chrono::duration<double> elapsed{};
    // The do-while makes at least one call, so a minSeconds of 0 gives exactly one timed call.
    do {
        step();
        ++calls;
        elapsed = Clock::now() - start;
    } while (elapsed.count() < minSeconds);
    // The mean includes the clock reads between calls. For example, a 0.01 s step with minSeconds
    // 0.05 runs about 5 times and returns about 0.01.
    return elapsed.count() / calls;
}

std::vector<double> InterleavedMedians(int rounds, const std::vector<std::function<void()>>& steps, double minSeconds)
{
    // One list of per-round timings for each step, kept in the order the steps were given.
    std::vector<std::vector<double>> seconds(steps.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            seconds[i].push_back(SecondsPerCall(steps[i], minSeconds));
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& each : seconds) {
        medians.push_back(Median(each));
    }
    return medians;
}

}  // namespace bootwell::bench
