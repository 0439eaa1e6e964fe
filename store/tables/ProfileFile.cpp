#include "store/tables/ProfileFile.h"

#include "store/files/TextFile.h"
#include "text/AsciiText.h"

#include <optional>

namespace bootwell {

namespace {

constexpr char CommentStart = ';';

std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The name of a "[name]" line, or nullopt when the line opens no section.
std::optional<std::string_view> SectionName(std::string_view line)
{
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return TrimAsciiBlanks(line.substr(1, close - 1));
}

// Walks the file's lines; the first section of the name is the only one
// searched, and within it the first line of the key wins.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section, std::string_view key)
{
    bool inSection = false;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = TrimAsciiBlanks(line);

        if (const auto name = SectionName(line)) {
            if (inSection) {
                return std::nullopt;
            }
            inSection = EqualsIgnoringAsciiCase(*name, section);
            continue;
        }
        if (!inSection || line.empty() || line.front() == CommentStart) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        if (EqualsIgnoringAsciiCase(TrimAsciiBlanks(line.substr(0, equals)), key)) {
            return Unquote(TrimAsciiBlanks(line.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

std::string CutTo(std::string_view text, std::size_t bufferSize)
{
    if (bufferSize == 0) {
        return {};
    }
    return std::string(text.substr(0, bufferSize - 1));
}

}  // namespace

std::string ReadProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize)
{
    // A missing file, a read error and a file holding a NUL byte all read
    // as "", which has no sections and so gives the default.
    const std::string text = ReadTextFile(path, nullptr, ProfileFileLimit).Text;
    const std::optional<std::string_view> value = FindValue(text, section, key);
    return CutTo(value ? *value : defaultValue, bufferSize);
}

}  // namespace bootwell
