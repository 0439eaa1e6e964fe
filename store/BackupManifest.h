#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// One file a run changed: its name in the installation folder, and the
// SHA-256 of its text before the run and of what the run last wrote there.
struct BackupEntry {
    std::string File;
    std::string Before;
    std::string After;

    bool operator==(const BackupEntry&) const = default;
};

// The manifest of a run's backup folder: a comment line, then one line per
// file, "<name> <SHA-256 before> <SHA-256 after>" in lower-case hexadecimal.
inline constexpr std::string_view ManifestName = "manifest.txt";

std::string ManifestText(const std::vector<BackupEntry>& entries);

// Nothing when a line is not such a line, a name is no plain file name of
// the installation folder or comes twice: undo must restore no file from a
// manifest it cannot trust.
std::optional<std::vector<BackupEntry>> ParseManifest(std::string_view text);

}  // namespace bootwell
