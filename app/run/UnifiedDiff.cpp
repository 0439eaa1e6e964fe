#include "app/run/UnifiedDiff.h"

#include <algorithm>
#include <vector>

namespace bootwell {

namespace {

// Beyond this many differing lines, a shortest edit is not sought (its
// search takes memory that grows with the square of that number): the
// lines between the first and the last difference are then shown as
// removed and added whole, which is still a true diff.
constexpr std::size_t MaxEdits = 2000;

enum class Step { Keep, Remove, Add };

using Lines = std::vector<std::string_view>;

// Each line with its LF, the last one also without.
Lines SplitLines(std::string_view text)
{
    Lines lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// The shortest edit from a to b (E. Myers, "An O(ND) difference algorithm
// and its variations", 1986), or nothing when it takes more than MaxEdits.
bool ShortestEdit(const Lines& a, const Lines& b, std::vector<Step>& steps)
{
    const auto n = static_cast<long>(a.size());
    const auto m = static_cast<long>(b.size());
    const long limit = std::min<long>(n + m, static_cast<long>(MaxEdits));
    const long offset = limit + 1;
    std::vector<long> v(static_cast<std::size_t>(2 * limit + 3), 0);
    // Before each round d, the furthest x of each diagonal k in [-d-1, d+1].
    std::vector<std::vector<long>> trace;
    const auto at = [&](long k) -> long& { return v[static_cast<std::size_t>(k + offset)]; };
    long found = -1;
    for (long d = 0; d <= limit && found < 0; ++d) {
        trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            long y = x - k;
            while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) {
        return false;
    }
    long x = n;
    long y = m;
    std::vector<Step> reversed;
    for (long d = found; d >= 0; --d) {
        const std::vector<long>& before = trace[static_cast<std::size_t>(d)];
        const auto was = [&](long k) { return before[static_cast<std::size_t>(k + d + 1)]; };
        const long k = x - y;
        const long previousK = (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
        const long previousX = was(previousK);
        const long previousY = previousX - previousK;
        for (; x > previousX && y > previousY; --x, --y) {
            reversed.push_back(Step::Keep);
        }
        if (d > 0) {
            reversed.push_back(x == previousX ? Step::Add : Step::Remove);
        }
        x = previousX;
        y = previousY;
    }
    steps.assign(reversed.rbegin(), reversed.rend());
    return true;
}

std::vector<Step> EditSteps(const Lines& a, const Lines& b)
{
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }
    const Lines middleA(a.begin() + static_cast<long>(prefix), a.end() - static_cast<long>(suffix));
    const Lines middleB(b.begin() + static_cast<long>(prefix), b.end() - static_cast<long>(suffix));
    std::vector<Step> middle;
    if (!ShortestEdit(middleA, middleB, middle)) {
        middle.assign(middleA.size(), Step::Remove);
        middle.insert(middle.end(), middleB.size(), Step::Add);
    }
    std::vector<Step> steps(prefix, Step::Keep);
    steps.insert(steps.end(), middle.begin(), middle.end());
    steps.insert(steps.end(), suffix, Step::Keep);
    return steps;
}

// "3,2", or "3" for one line; an empty range names the line before it.
std::string Range(std::size_t first, std::size_t count)
{
    const std::size_t start = count == 0 ? first : first + 1;
    return count == 1 ? std::to_string(start) : std::to_string(start) + "," + std::to_string(count);
}

void AppendLine(std::string& diff, char mark, std::string_view line)
{
    diff += mark;
    const bool ended = line.ends_with('\n');
    if (ended) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    diff += line;
    diff += '\n';
    if (!ended) {
        diff += "\\ No newline at end of file\n";
    }
}

}  // namespace

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after, std::size_t context,
                        std::size_t firstLine)
{
    const Lines a = SplitLines(before);
    const Lines b = SplitLines(after);
    const std::vector<Step> steps = EditSteps(a, b);
    std::string diff;
    std::size_t i = 0;
    // Where each step stands in a and in b.
    std::vector<std::size_t> inA(steps.size() + 1);
    std::vector<std::size_t> inB(steps.size() + 1);
    for (std::size_t s = 0, x = 0, y = 0; s <= steps.size(); ++s) {
        inA[s] = x;
        inB[s] = y;
        if (s < steps.size()) {
            x += steps[s] != Step::Add ? 1 : 0;
            y += steps[s] != Step::Remove ? 1 : 0;
        }
    }
    while (i < steps.size()) {
        if (steps[i] == Step::Keep) {
            ++i;
            continue;
        }
        // A hunk: from `context` lines before this change to `context`
        // lines after the last change that lies no further than twice that.
        const std::size_t first = i > context ? i - context : 0;
        std::size_t last = i;
        for (std::size_t s = i; s < steps.size(); ++s) {
            if (steps[s] != Step::Keep) {
                last = s;
            } else if (s - last > 2 * context) {
                break;
            }
        }
        const std::size_t end = std::min(steps.size(), last + 1 + context);
        if (diff.empty()) {
            diff += "--- " + std::string(name) + "\n+++ " + std::string(name) + "\n";
        }
        diff += "@@ -" + Range(firstLine + inA[first], inA[end] - inA[first]) + " +" +
                Range(firstLine + inB[first], inB[end] - inB[first]) + " @@\n";
        for (std::size_t s = first; s < end; ++s) {
            switch (steps[s]) {
            case Step::Keep:
                AppendLine(diff, ' ', a[inA[s]]);
                break;
            case Step::Remove:
                AppendLine(diff, '-', a[inA[s]]);
                break;
            case Step::Add:
                AppendLine(diff, '+', b[inB[s]]);
                break;
            }
        }
        i = end;
    }
    return diff;
}

}  // namespace bootwell
