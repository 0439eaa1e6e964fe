#include "tests/support/MountedTmpfs.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace bootwell::test {

namespace {

// Room for a few small configuration files and their backups.
constexpr const char* TmpfsOptions = "size=4m";

}  // namespace

MountedTmpfs::MountedTmpfs(std::string folder) : folder_(std::move(folder))
{
    mkdir(folder_.c_str(), 0755);
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, TmpfsOptions) == 0;
}

MountedTmpfs::~MountedTmpfs()
{
    if (mounted_) {
        umount2(folder_.c_str(), MNT_DETACH);
    }
}

bool MountedTmpfs::ReadOnly(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return mounted_ && mount(nullptr, folder_.c_str(), nullptr, flags, TmpfsOptions) == 0;
}

}  // namespace bootwell::test
