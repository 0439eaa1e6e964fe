#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace bootwell {

class ReadLease;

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

// A file as it was read, for a save that replaces it only while it still
// is: who it was, and the bytes it held then, in pieces, in order. The
// pieces are views of the text they were read into, and hold while that
// text is not changed: a document gives the text as it parsed it so,
// without a copy, whatever edits came since. Where the read took a lease,
// the save asks it first, and reads the file again only where it cannot
// tell; the save passes it on to its result.
struct AsRead {
    FileSnapshot Snapshot;
    std::vector<std::string_view> Pieces;
    ReadLease* Lease = nullptr;
};

// Whether the text is the text as read, byte for byte, told without a
// digest: most of what was read is a document's own buffer, which is not
// compared with itself. A save of such a text has nothing to write.
bool SameAsRead(std::string_view text, const AsRead& asRead);

}  // namespace bootwell
