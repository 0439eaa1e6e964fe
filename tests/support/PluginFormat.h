#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// Output of a monitoring plugin read as monitoring reads it, by the
// monitoring-plugins guidelines: a first line "<SERVICE> <STATE> - <text>",
// more lines of text, and performance data after a '|' on the first line
// or on a later one (every line after that one is performance data too).

struct PerformanceValue {
    std::string Label;
    // A number, or "U" where none could be measured.
    std::string Value;
    std::string Unit;  // "", "s", "ms", "us", "%", "B", "KB", "MB", "TB" or "c"
    std::string Warning;
    std::string Critical;
    std::string Minimum;
    std::string Maximum;
};

struct PluginReading {
    // Empty when the output is well formed; else what is wrong.
    std::string Error;
    std::string Service;
    std::string State;
    std::string Summary;
    std::vector<std::string> Lines;
    std::vector<PerformanceValue> Performance;

    const PerformanceValue* Find(std::string_view label) const;
};

PluginReading ReadPluginOutput(std::string_view output);

}  // namespace bootwell::test
