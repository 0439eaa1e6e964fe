/*
 * Writes and reads the manifest of a run's backup folder. ManifestText writes a heading comment
 * and one space-separated line per entry, and ParseManifest reads such text back line by line,
 * skipping blank and comment lines. Parsing is all or nothing: one malformed line, unsafe name or
 * repeated name gives no entries at all.
 */
#include "store/BackupManifest.h"

#include <algorithm>

namespace bootwell {

namespace {

// Starts with '#', so ParseManifest skips it like any comment.
constexpr std::string_view Heading = "# file, SHA-256 of its text before the run, SHA-256 of what the run wrote\n";
constexpr std::size_t DigestDigits = 64;

bool IsDigest(std::string_view text)
{
    // Exactly 64 lower-case hexadecimal digits; upper-case digits are refused.
    return text.size() == DigestDigits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A file of the installation folder itself: no folder, nothing above it,
// not the manifest.
bool IsPlainName(std::string_view name)
{
    // ':' is refused as well, so no drive-qualified name gets through.
    return !name.empty() && name != "." && name != ".." && name != ManifestName &&
           name.find_first_of("/\\:") == std::string_view::npos;
}

std::optional<BackupEntry> ParseLine(std::string_view line)
{
    // The name ends at the first space and the before digest at the second, and the after digest
    // is all the rest. A trailing space or a fourth field therefore fails IsDigest, and a name
    // containing a space cannot be read back.
    const std::size_t afterName = line.find(' ');
    const std::size_t afterBefore = afterName == std::string_view::npos ? afterName : line.find(' ', afterName + 1);
    if (afterBefore == std::string_view::npos) {
        return std::nullopt;
    }
    BackupEntry entry{std::string(line.substr(0, afterName)),
                      std::string(line.substr(afterName + 1, afterBefore - afterName - 1)),
                      std::string(line.substr(afterBefore + 1))};
    if (!IsPlainName(entry.File) || !IsDigest(entry.Before) || !IsDigest(entry.After)) {
        return std::nullopt;
    }
    return entry;
}

}  // namespace

std::string ManifestText(const std::vector<BackupEntry>& entries)
{
    std::string text(Heading);
    for (const BackupEntry& entry : entries) {
        text += entry.File + " " + entry.Before + " " + entry.After + "\n";
    }
    return text;
}

std::optional<std::vector<BackupEntry>> ParseManifest(std::string_view text)
{
    std::vector<BackupEntry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a final LF is read too.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Kept in an editor of Windows, it may have come back with CR LF.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        std::optional<BackupEntry> entry = ParseLine(line);
        const auto named = [&](const BackupEntry& known) { return entry && known.File == entry->File; };
        // A repeated file name refuses the whole manifest, not just the second line.
        if (!entry || std::any_of(entries.begin(), entries.end(), named)) {
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
    // Empty or comment-only text gives an empty list, not nothing.
    return entries;
}

}  // namespace bootwell
