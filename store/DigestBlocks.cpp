/*
 * Turns digest bytes into lower-case hexadecimal text, two digits per byte, high nibble first:
 * {0x0f, 0xa0} gives "0fa0".
 */
#include "store/DigestBlocks.h"

#include <string_view>

namespace bootwell {

std::string LowerHex(const uint8_t* bytes, std::size_t count)
{
    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 0x0f]);
    }
    return hex;
}

}  // namespace bootwell
