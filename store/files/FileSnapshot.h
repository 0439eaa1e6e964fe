#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace bootwell {

// Who a file was when it was read. A save compares it, and the bytes read,
// with what the file is just before it replaces it, since the running
// server may have written the file meanwhile.
struct FileSnapshot {
    uint64_t Device = 0;  // on Windows the volume's serial number
    uint64_t Inode = 0;   // on Windows the file's index on the volume
    int64_t Size = -1;
    int64_t Modified = 0;  // nanoseconds
    int64_t Changed = 0;   // nanoseconds; 0 on Windows

    // Who the file is and when it was last written; equal identities may
    // still hold different bytes (two writes within one clock tick).
    bool SameIdentity(const FileSnapshot& other) const;
};

// What a save that checks the file first came to.
enum class ReplaceOutcome {
    Replaced,
    Failed,
    // The file is no longer the one read: nothing was written.
    FileChanged,
};

// Hands on the bytes a file held when it was read, piece by piece, in order.
using BytesAsRead = std::function<void(const std::function<void(std::string_view)>& piece)>;

}  // namespace bootwell
