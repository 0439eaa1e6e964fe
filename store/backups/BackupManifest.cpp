/*
 * Writes and reads the text of a run's manifest: a fixed heading line, then one space-separated
 * line per file with its name, its digest before the run and one or more digests the run wrote.
 * ManifestText joins the entries in the order given. ParseManifest returns NotARun when the first
 * line is not the heading. Otherwise it reads each non-blank line through Fields and ParseLine,
 * and returns Damaged with no entries at the first line that fails or names a file already seen.
 */
#include "store/backups/BackupManifest.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr std::string_view Heading = "# file, SHA-256 of its text before the run, SHA-256 of what the run wrote";
constexpr std::size_t DigestDigits = 64;

bool IsDigest(std::string_view text)
{
    // Only lower-case digits pass, so a digest in upper case makes its line Damaged.
    return text.size() == DigestDigits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool IsKeptFile(std::string_view name)
{
    return std::find(KeptFileNames.begin(), KeptFileNames.end(), name) != KeptFileNames.end();
}

// The next line, without its end; kept in an editor of Windows, the
// manifest may have come back with CR LF.
std::string_view NextLine(std::string_view& text)
{
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no LF left, the whole rest is taken, which empties text and ends the loop in
    // ParseManifest.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    // The loop runs while at equals the size, so a trailing or doubled space yields an empty
    // field: "a b " gives "a", "b", "", and IsDigest rejects the last one.
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

bool ParseLine(std::string_view line, BackupEntry& entry)
{
    const std::vector<std::string_view> fields = Fields(line);
    // Three fields are the least a line can have: a name, the digest before the run and at least
    // one written digest.
    if (fields.size() < 3 || !IsKeptFile(fields[0]) || !std::all_of(fields.begin() + 1, fields.end(), IsDigest)) {
        return false;
    }
    entry.File = fields[0];
    entry.Before = fields[1];
    entry.Written.assign(fields.begin() + 2, fields.end());
    return true;
}

}  // namespace

std::string ManifestText(const std::vector<BackupEntry>& entries)
{
    std::string text(Heading);
    text += '\n';
    for (const BackupEntry& entry : entries) {
        text += entry.File + " " + entry.Before;
        for (const std::string& written : entry.Written) {
            text += " " + written;
        }
        text += '\n';
    }
    return text;
}

ParsedManifest ParseManifest(std::string_view text)
{
    // Empty text gives an empty first line, so it too is NotARun, the default of the returned {}.
    if (NextLine(text) != Heading) {
        return {};
    }
    ParsedManifest manifest{ParsedManifest::State::Valid, {}};
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        // Blank lines are skipped, including a blank line between entries.
        if (line.empty()) {
            continue;
        }
        BackupEntry entry;
        const auto named = [&entry](const BackupEntry& known) { return known.File == entry.File; };
        if (!ParseLine(line, entry) || std::any_of(manifest.Entries.begin(), manifest.Entries.end(), named)) {
            return {ParsedManifest::State::Damaged, {}};
        }
        manifest.Entries.push_back(std::move(entry));
    }
    return manifest;
}

}  // namespace bootwell
