#include "store/tables/DecimalText.h"

#include "text/AsciiText.h"

namespace bootwell {

uint32_t ReadDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsAsciiIn(AsciiWhiteSpace, text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
        value = value * 10U + static_cast<uint32_t>(text[i] - '0');
    }
    return negative ? 0U - value : value;
}

std::string WriteDecimal(uint32_t value) { return std::to_string(value); }

}  // namespace bootwell
