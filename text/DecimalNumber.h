#pragma once

#include "text/AsciiText.h"

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace bootwell {

// A whole number as an option's value or a name writes it: ASCII digits
// only, no sign, blank or point; nothing where the text holds anything else
// or the number does not fit in Number. Leading zeros are read as written
// ("007" is 7): whoever needs a number without them checks the text.
template <std::integral Number>
std::optional<Number> ParseDecimal(std::string_view text)
{
    if (!IsAsciiDigits(text)) {
        return std::nullopt;
    }
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace bootwell
