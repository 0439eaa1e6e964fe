/*
 * Hands out bytes and NUL-ended parts from the front of a fuzz input, shrinking rest_ as each is
 * read.
 */
#include "fuzz/FuzzInput.h"

namespace bootwell::fuzz {

// A size of zero gives an empty view, so a null data pointer is never used.
FuzzInput::FuzzInput(const uint8_t* data, std::size_t size)
    : rest_(size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size))
{
}

uint8_t FuzzInput::Byte()
{
    if (rest_.empty()) {
        return 0;
    }
    const auto byte = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
}

std::string_view FuzzInput::Part()
{
    const std::size_t end = rest_.find('\0');
    const std::string_view part = rest_.substr(0, end);
    // For "ab\0cd", the part is "ab" and rest_ becomes "cd".
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return part;
}

}  // namespace bootwell::fuzz
