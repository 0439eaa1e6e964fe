#include "store/files/FileSnapshot.h"

#include <cstring>

namespace bootwell {

bool FileSnapshot::SameIdentity(const FileSnapshot& other) const
{
    return Device == other.Device && Inode == other.Inode && Size == other.Size && Modified == other.Modified &&
           Changed == other.Changed;
}

bool SameAsRead(std::string_view text, const AsRead& asRead)
{
    std::size_t at = 0;
    for (const std::string_view piece : asRead.Pieces) {
        if (piece.size() > text.size() - at ||
            (piece.data() != text.data() + at && std::memcmp(piece.data(), text.data() + at, piece.size()) != 0)) {
            return false;
        }
        at += piece.size();
    }
    return at == text.size();
}

}  // namespace bootwell
