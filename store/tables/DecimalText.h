#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bootwell {

// Reads a number as the server's files hold it: leading blanks and a sign
// accepted, conversion stops at the first non-digit, a text without a
// leading number gives 0, and overflow wraps modulo 2^32 (so "-1" reads as
// 4294967295).
uint32_t ReadDecimal(std::string_view text);

std::string WriteDecimal(uint32_t value);

}  // namespace bootwell
