#pragma once

#include <chrono>
#include <string>

namespace bootwell {

// Seconds as the report and the check write them, from microseconds: with
// `decimals` places (0 to 6), or with as many as they need where `decimals`
// is negative ("0.5", "2").
std::string SecondsText(std::chrono::microseconds duration, int decimals);

}  // namespace bootwell
