#include "text/Base64.h"

#include <algorithm>
#include <cstdint>

namespace bootwell {

namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char Padding = '=';
constexpr int NotInAlphabet = -1;

int ValueOf(char c)
{
    const std::size_t at = Alphabet.find(c);
    return at == std::string_view::npos ? NotInAlphabet : static_cast<int>(at);
}

}  // namespace

std::string Base64Encode(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            group = (group << 8) | (i < count ? static_cast<uint8_t>(bytes[at + i]) : 0U);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            text += i <= count ? Alphabet[(group >> (18 - 6 * i)) & 0x3F] : Padding;
        }
    }
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        uint32_t group = 0;
        std::size_t padded = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = text[at + i];
            // Padding only at the very end, and only in the last two places.
            if (c == Padding && last && i >= 2 && (i == 3 || text[at + 3] == Padding)) {
                ++padded;
                group <<= 6;
                continue;
            }
            const int value = ValueOf(c);
            if (value == NotInAlphabet || padded > 0) {
                return std::nullopt;
            }
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        for (std::size_t i = 0; i < 3 - padded; ++i) {
            bytes += static_cast<char>((group >> (16 - 8 * i)) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace bootwell
