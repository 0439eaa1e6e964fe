#include "text/SecondsText.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr int MostDecimals = 6;
constexpr long long MicrosecondsPerSecond = 1'000'000;

}  // namespace

std::string SecondsText(std::chrono::microseconds duration, int decimals)
{
    const long long total = std::max<long long>(duration.count(), 0);
    const int places = decimals < 0 ? MostDecimals : std::min(decimals, MostDecimals);
    long long scale = 1;
    for (int i = places; i < MostDecimals; ++i) {
        scale *= 10;
    }
    // Rounded to the places shown.
    const long long units = (total + scale / 2) / scale;
    const long long perSecond = MicrosecondsPerSecond / scale;
    std::string text = std::to_string(units / perSecond);
    if (places == 0) {
        return text;
    }
    std::string fraction = std::to_string(units % perSecond);
    fraction.insert(0, static_cast<std::size_t>(places) - fraction.size(), '0');
    if (decimals < 0) {
        while (!fraction.empty() && fraction.back() == '0') {
            fraction.pop_back();
        }
        if (fraction.empty()) {
            return text;
        }
    }
    return text + "." + fraction;
}

}  // namespace bootwell
