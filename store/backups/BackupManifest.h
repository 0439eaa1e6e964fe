#pragma once

#include "store/files/ServerFileNames.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The files a run may keep and undo may restore: the server's own three.
inline constexpr const std::array<std::string_view, 3>& KeptFileNames = ServerFileNames;

// One file a run changed: its name in the installation folder, the SHA-256
// of its text before the run, and of each text the run wrote there, the
// last first. (A run cut off between two saves of a file leaves it holding
// the text the first one wrote; undo takes that back too.)
struct BackupEntry {
    std::string File;
    std::string Before;
    std::vector<std::string> Written;

    bool operator==(const BackupEntry&) const = default;
};

// The manifest of a run's backup folder: its heading, which marks the
// folder as a run of the wizard's, then one line per file,
// "<name> <SHA-256 before> <SHA-256 written> [<SHA-256 written before that> ...]"
// in lower-case hexadecimal.
inline constexpr std::string_view ManifestName = "manifest.txt";
// A manifest is a few lines; anything longer is no manifest of ours.
inline constexpr std::size_t ManifestLimit = 64 * 1024;

std::string ManifestText(const std::vector<BackupEntry>& entries);

struct ParsedManifest {
    enum class State {
        NotARun,  // no heading: not a folder the wizard made
        Damaged,  // a line undo cannot trust: a name it does not keep, a bad digest, a file twice
        Valid,
    };
    State Is = State::NotARun;
    std::vector<BackupEntry> Entries;
};

ParsedManifest ParseManifest(std::string_view text);

}  // namespace bootwell
