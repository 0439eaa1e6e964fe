#pragma once

// What the Linux side of the saves shares: the seam every call goes
// through, and who a file is by its status.

#include "store/files/FileSnapshot.h"
#include "store/files/FileSystemLinux.h"
#include "store/files/PlatformFile.h"

#include <sys/stat.h>

#include <cstdint>

namespace bootwell::linux_files {

inline FileSystem& Files() { return FileSystem::Active(); }

inline int Fd(const PlatformFile& file) { return static_cast<int>(file.Get()); }

inline FileSnapshot IdentityOf(const struct stat& status)
{
    FileSnapshot identity;
    identity.Device = status.st_dev;
    identity.Inode = status.st_ino;
    identity.Size = status.st_size;
    identity.Modified = int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
    identity.Changed = int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec;
    return identity;
}

}  // namespace bootwell::linux_files
