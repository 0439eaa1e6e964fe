#include "app/host/OutputFile.h"

#include "store/files/FileSystemLinux.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace bootwell {

namespace {

constexpr mode_t ReadableByAll = 0644;

}  // namespace

bool OutputFile::IsLink(const PlatformFolder& folder, const std::string& name)
{
    struct stat status {};
    return FileSystem::Active().StatAt(static_cast<int>(folder.Get()), name.c_str(), status, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           S_ISLNK(status.st_mode);
}

FileProblem OutputFile::OpenToReaders(const PlatformFile& file)
{
    return FileSystem::Active().Fchmod(static_cast<int>(file.Get()), ReadableByAll) == 0 ? FileProblem{}
                                                                                         : LastFileProblem();
}

}  // namespace bootwell
