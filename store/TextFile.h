#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bootwell {

// What a file was when it was read: who it is, and a fingerprint of its
// bytes. A save compares it with what the file is just before it replaces
// it, since the running server may have written the file meanwhile.
struct FileSnapshot {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified = 0;  // nanoseconds
    int64_t changed = 0;   // nanoseconds
    uint64_t fingerprint = 0;

    // Who the file is and when it was last written; equal identities may
    // still hold different bytes (two writes within one clock tick).
    bool SameIdentity(const FileSnapshot& other) const;
};

// The whole file's bytes. "" when the file cannot be opened, when reading
// stops with an error, or when it holds a NUL byte: such a file must never
// be rewritten from a part of its content. The snapshot, when asked for, is
// of the bytes returned.
std::string ReadTextFile(std::string_view path, FileSnapshot* snapshot = nullptr);

// Replaces the file atomically: a temporary file beside it, flushed to disk,
// renamed over it. The target keeps its permissions (and owner, where
// allowed); a symbolic link stays a link. False on any failure, and the
// target is then untouched.
bool WriteTextFile(std::string_view path, std::string_view text);

enum class ReplaceOutcome {
    Replaced,
    Failed,
    // The file is no longer the one read: nothing was written.
    FileChanged,
};

// As WriteTextFile, but only while the file still holds the bytes it held
// when the snapshot was taken.
ReplaceOutcome ReplaceTextFile(std::string_view path, std::string_view text, const FileSnapshot& asRead);

}  // namespace bootwell
