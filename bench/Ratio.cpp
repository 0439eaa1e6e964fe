/*
 * Formats times and sizes for the table and prints the ratios that the benches collect, one row
 * each. A row's verdict depends on both its limit and whether it was judged.
 */
#include "bench/Ratio.h"

#include <algorithm>
#include <cstdio>

namespace bootwell::bench {

namespace {

constexpr double MiB = 1024.0 * 1024.0;

// Only called for rows that have a limit. An unjudged row gets its note whatever its value. A
// judged row passes, with no suffix, when the value is at most the limit: 1.0 against a limit of
// 1.0 passes, and 1.01 is marked over.
const char* Verdict(const Ratio& r)
{
    if (!r.Judged) {
        return "  (machine too unsteady to judge)";
    }
    return *r.Limit >= r.Value ? "" : "  (over)";
}

}  // namespace

// Rounded to whole milliseconds, so 0.0123 seconds prints as "12 ms".
std::string Milliseconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000);
    return text;
}

// One decimal, so 1.5 × 1048576 bytes prints as "1.5 MiB".
std::string Mebibytes(double bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / MiB);
    return text;
}

// Takes the rows by value, so the sort leaves the caller's vector alone. Goals sort as strings,
// which keeps goals numbered "1 …", "2 …" and "4 …" in that order.
void PrintTable(std::vector<Ratio> ratios)
{
    std::sort(ratios.begin(), ratios.end(), [](const Ratio& a, const Ratio& b) { return a.Goal < b.Goal; });
    std::printf("\n%-46s %12s  %-40s %6s %6s\n", "goal", "ours", "reference", "ratio", "limit");
    for (const Ratio& r : ratios) {
        // A row without a limit shows "-" in the limit column and no verdict.
        if (!r.Limit) {
            std::printf("%-46s %12s  %-40s %6.2f %6s\n", r.Goal.c_str(), r.Ours.c_str(), r.Reference.c_str(), r.Value,
                        "-");
            continue;
        }
        std::printf("%-46s %12s  %-40s %6.2f %6.1f%s\n", r.Goal.c_str(), r.Ours.c_str(), r.Reference.c_str(), r.Value,
                    *r.Limit, Verdict(r));
    }
}

}  // namespace bootwell::bench
