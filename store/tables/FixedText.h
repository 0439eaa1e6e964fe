#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace bootwell {

// A zero-terminated text in a buffer of Size bytes, as the server's records
// keep them: at most Size - 1 characters, longer texts are cut.
template <std::size_t Size>
class FixedText {
public:
    static constexpr std::size_t Capacity = Size - 1;

    FixedText() = default;
    FixedText(std::string_view text) { Assign(text); }  // NOLINT: records are filled from plain texts

    void Assign(std::string_view text)
    {
        bytes_.fill('\0');
        const std::size_t count = text.size() < Capacity ? text.size() : Capacity;
        for (std::size_t i = 0; i < count; ++i) {
            bytes_[i] = text[i];
        }
    }

    // The text up to its first zero byte.
    std::string_view View() const
    {
        std::size_t length = 0;
        while (length < Capacity && bytes_[length] != '\0') {
            ++length;
        }
        return {bytes_.data(), length};
    }

    bool Empty() const { return bytes_[0] == '\0'; }

private:
    std::array<char, Size> bytes_{};
};

}  // namespace bootwell
