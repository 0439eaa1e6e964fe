#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bootwell::bench {

// One line of the table of ratios that ends ./run bench: what was measured
// of ours, against what, and the limit the ratio is held to (none for a
// figure only given beside the others). A ratio whose baseline wandered
// too far over the rounds, or measured while other processes kept the
// processors busy, is shown but not held to its limit.
struct Ratio {
    std::string Goal;
    std::string Ours;
    std::string Reference;
    double Value;
    std::optional<double> Limit;
    bool Judged = true;
};

std::string Milliseconds(double seconds);
std::string Mebibytes(double bytes);

void PrintTable(std::vector<Ratio> ratios);

}  // namespace bootwell::bench
