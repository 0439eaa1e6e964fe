/*
 * Converts between UTF-8 and UTF-16 by hand, one code point at a time. Utf16FromUtf8 reads a lead
 * byte and asks LeadOf how many continuation bytes follow and which range the first one may take.
 * It then appends the value through AppendUtf16. Utf8FromUtf16 joins a surrogate pair into one
 * value and encodes every value, lone surrogates included, through AppendUtf8.
 */
#include "wide/Utf16.h"

#include <cstdint>

namespace bootwell {

namespace {

constexpr char16_t Replacement = u'\uFFFD';
constexpr char32_t HighSurrogates = 0xD800;
constexpr char32_t LowSurrogates = 0xDC00;
constexpr char32_t SurrogatesEnd = 0xE000;
constexpr char32_t Supplementary = 0x10000;

bool IsHighSurrogate(char32_t unit) { return unit >= HighSurrogates && unit < LowSurrogates; }
bool IsLowSurrogate(char32_t unit) { return unit >= LowSurrogates && unit < SurrogatesEnd; }

// What may follow a lead byte as its first continuation byte: narrower than
// 0x80 to 0xBF where a wider range would give a longer form of a shorter
// character, or a value past U+10FFFF. Surrogates (after 0xED) are let
// through, as a Windows name may hold them.
struct Lead {
    // Bits holds the lead byte's payload; each accepted continuation shifts it left 6 and adds its
    // low 6 bits.
    int Continuations = -1;  // -1: no lead byte
    uint8_t Lowest = 0x80;
    uint8_t Highest = 0xBF;
    char32_t Bits = 0;
};

Lead LeadOf(uint8_t byte)
{
    // 0xC0 and 0xC1 are left out, since they could only encode a value below 0x80 in two bytes.
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {1, 0x80, 0xBF, static_cast<char32_t>(byte & 0x1F)};
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        // After 0xE0 the first continuation byte starts at 0xA0, since anything lower would give a
        // value below 0x800. After 0xED the full range is let through, so surrogates pass.
        return {2, static_cast<uint8_t>(byte == 0xE0 ? 0xA0 : 0x80), 0xBF, static_cast<char32_t>(byte & 0x0F)};
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        // After 0xF0 the first continuation byte must be at least 0x90, to reach U+10000. After
        // 0xF4 it must be at most 0x8F, to stop at U+10FFFF.
        return {3, static_cast<uint8_t>(byte == 0xF0 ? 0x90 : 0x80), static_cast<uint8_t>(byte == 0xF4 ? 0x8F : 0xBF),
                static_cast<char32_t>(byte & 0x07)};
    }
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF get Continuations -1. Then taken never equals it, and
    // one U+FFFD results.
    return {};
}

void AppendUtf16(std::u16string& out, char32_t value)
{
    if (value < Supplementary) {
        out.push_back(static_cast<char16_t>(value));
        return;
    }
    value -= Supplementary;
    // For example, U+1F600 minus 0x10000 is 0xF600. Shifting it right by 10 gives 0x3D, so the
    // high unit is 0xD83D. Its low 10 bits are 0x200, so the low unit is 0xDE00.
    out.push_back(static_cast<char16_t>(HighSurrogates + (value >> 10)));
    out.push_back(static_cast<char16_t>(LowSurrogates + (value & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t value)
{
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < Supplementary) {
        // A lone surrogate also lands here and becomes ED followed by two continuation bytes,
        // which Utf16FromUtf8 reads back.
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

}  // namespace

std::u16string Utf16FromUtf8(std::string_view utf8)
{
    std::u16string out;
    // Each UTF-16 unit comes from at least one UTF-8 byte, so this reserve is never too small.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto byte = static_cast<uint8_t>(utf8[i++]);
        if (byte < 0x80) {
            out.push_back(byte);
            continue;
        }
        const Lead lead = LeadOf(byte);
        char32_t value = lead.Bits;
        int taken = 0;
        for (; taken < lead.Continuations && i < utf8.size(); ++taken, ++i) {
            const auto next = static_cast<uint8_t>(utf8[i]);
            const uint8_t lowest = taken == 0 ? lead.Lowest : 0x80;
            const uint8_t highest = taken == 0 ? lead.Highest : 0xBF;
            // The byte that is out of range is not consumed. For example, E2 82 41 gives one
            // U+FFFD and then 'A'.
            if (next < lowest || next > highest) {
                break;
            }
            value = (value << 6) | (next & 0x3F);
        }
        // A piece cut short stands for one character that cannot be read;
        // the byte that cut it begins the next.
        AppendUtf16(out, taken == lead.Continuations ? value : Replacement);
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        // A high surrogate is joined only when a low one follows it; otherwise each unit is
        // encoded alone.
        if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            AppendUtf8(out, Supplementary + ((unit - HighSurrogates) << 10) + (utf16[++i] - LowSurrogates));
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace bootwell
