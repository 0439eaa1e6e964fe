/*
 * Writes records in zone-file form: one line of the absolute name, the class IN, the type and the
 * data. TXT data becomes quoted strings: QuotedText splits the text into pieces of at most 255
 * bytes, the limit of one DNS character-string, then escapes and quotes each piece.
 */
#include "probe/dns/ZoneRecord.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr std::size_t MaxString = 255;
constexpr int DecimalDigits = 3;

}  // namespace

std::string ZoneRecord::Line() const { return AbsoluteName(Name) + " IN " + std::string(Type) + " " + Data; }

std::string ZoneRecord::QuotedText(std::string_view text) { return QuotedStrings(SplitText(text)); }

std::string ZoneRecord::QuotedStrings(const std::vector<std::string>& strings)
{
    std::string data;
    for (const std::string& piece : strings) {
        if (!data.empty()) {
            data += ' ';
        }
        data += '"' + EscapedText(piece) + '"';
    }
    // A record of no string at all is written as one empty string, the
    // nearest a zone file comes to it.
    return data.empty() ? "\"\"" : data;
}

std::vector<std::string> SplitText(std::string_view text)
{
    std::vector<std::string> strings;
    // The do-while yields one empty piece for empty text, which is then written as "". 600 bytes
    // give pieces of 255, 255 and 90.
    do {
        const std::string_view piece = text.substr(0, MaxString);
        text.remove_prefix(piece.size());
        strings.emplace_back(piece);
    } while (!text.empty());
    return strings;
}

std::string ZoneRecord::AbsoluteName(std::string_view name)
{
    std::string absolute(name);
    // A name that already ends in a dot is kept as it is; an empty name becomes ".", the root.
    if (absolute.empty() || absolute.back() != '.') {
        absolute += '.';
    }
    return absolute;
}

std::string EscapedText(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (byte < ' ' || byte > '~') {
            std::string digits = std::to_string(byte);
            escaped += '\\' + std::string(DecimalDigits - digits.size(), '0') + digits;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace bootwell
