#include "tests/support/PluginFormat.h"

#include <algorithm>
#include <array>
#include <regex>
#include <sstream>

namespace bootwell::test {

namespace {

constexpr std::array<std::string_view, 4> States = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};
constexpr std::array<std::string_view, 10> Units = {"", "s", "ms", "us", "%", "B", "KB", "MB", "TB", "c"};

// A threshold: "[@][start:][end]", start a number or "~".
bool IsRange(const std::string& text)
{
    static const std::regex range(R"(^@?((-?[0-9]+(\.[0-9]+)?|~):)?(-?[0-9]+(\.[0-9]+)?)?$)");
    return std::regex_match(text, range);
}

bool IsNumber(const std::string& text)
{
    static const std::regex number(R"(^-?[0-9]+(\.[0-9]+)?$)");
    return std::regex_match(text, number);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

// One "label=value[unit];warn;crit;min;max"; what is wrong with it, or "".
std::string ReadValue(const std::string& token, PerformanceValue& value)
{
    const std::size_t sign = token.rfind('=');
    if (sign == std::string::npos || sign == 0) {
        return "no label=value in '" + token + "'";
    }
    value.Label = token.substr(0, sign);
    if (value.Label.find_first_of("'= ") != std::string::npos) {
        return "label '" + value.Label + "' needs quotes";
    }
    const std::vector<std::string> fields = Split(token.substr(sign + 1), ';');
    if (fields.empty() || fields.size() > 5) {
        return "'" + token + "' has " + std::to_string(fields.size()) + " fields";
    }
    const std::string& measured = fields[0];
    if (measured == "U") {
        value.Value = measured;
    } else {
        const std::size_t unit = measured.find_first_not_of("-0123456789.");
        value.Value = measured.substr(0, unit);
        value.Unit = unit == std::string::npos ? "" : measured.substr(unit);
        if (!IsNumber(value.Value)) {
            return "value '" + value.Value + "' of " + value.Label + " is no number";
        }
        if (std::find(Units.begin(), Units.end(), value.Unit) == Units.end()) {
            return "unit '" + value.Unit + "' of " + value.Label + " is not one of the guidelines'";
        }
    }
    std::string* slots[] = {&value.Warning, &value.Critical, &value.Minimum, &value.Maximum};
    for (std::size_t i = 1; i < fields.size(); ++i) {
        *slots[i - 1] = fields[i];
    }
    if (!IsRange(value.Warning) || !IsRange(value.Critical)) {
        return "a threshold of " + value.Label + " is no range";
    }
    if ((!value.Minimum.empty() && !IsNumber(value.Minimum)) || (!value.Maximum.empty() && !IsNumber(value.Maximum))) {
        return "the least or most of " + value.Label + " is no number";
    }
    return {};
}

std::string ReadPerformance(const std::string& text, std::vector<PerformanceValue>& values)
{
    std::istringstream tokens(text);
    std::string token;
    while (tokens >> token) {
        PerformanceValue value;
        if (std::string error = ReadValue(token, value); !error.empty()) {
            return error;
        }
        values.push_back(std::move(value));
    }
    return {};
}

}  // namespace

const PerformanceValue* PluginReading::Find(std::string_view label) const
{
    for (const PerformanceValue& value : Performance) {
        if (value.Label == label) {
            return &value;
        }
    }
    return nullptr;
}

PluginReading ReadPluginOutput(std::string_view output)
{
    PluginReading reading;
    if (output.empty() || output.back() != '\n') {
        reading.Error = "the output does not end with a line end";
        return reading;
    }
    std::vector<std::string> lines = Split(std::string(output.substr(0, output.size() - 1)), '\n');
    std::string performance;
    bool inPerformance = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (inPerformance) {
            performance += " " + line;
            continue;
        }
        const std::size_t bar = line.find('|');
        if (bar != std::string::npos) {
            performance += " " + line.substr(bar + 1);
            line = line.substr(0, bar);
            // On the first line the data is that line's; after a later
            // one, every line that follows is data.
            inPerformance = i > 0;
            while (!line.empty() && line.back() == ' ') {
                line.pop_back();
            }
        }
        if (i == 0) {
            const std::size_t space = line.find(' ');
            const std::size_t dash = line.find(" - ");
            if (space == std::string::npos || dash == std::string::npos || dash < space) {
                reading.Error = "the first line is not '<SERVICE> <STATE> - <text>': " + line;
                return reading;
            }
            reading.Service = line.substr(0, space);
            reading.State = line.substr(space + 1, dash - space - 1);
            reading.Summary = line.substr(dash + 3);
            if (std::find(States.begin(), States.end(), reading.State) == States.end()) {
                reading.Error = "no state: " + reading.State;
                return reading;
            }
        } else {
            reading.Lines.push_back(line);
        }
    }
    reading.Error = ReadPerformance(performance, reading.Performance);
    return reading;
}

}  // namespace bootwell::test
