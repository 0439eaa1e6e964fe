#include "store/files/FileSnapshot.h"

namespace bootwell {

bool FileSnapshot::SameIdentity(const FileSnapshot& other) const
{
    return Device == other.Device && Inode == other.Inode && Size == other.Size && Modified == other.Modified &&
           Changed == other.Changed;
}

}  // namespace bootwell
