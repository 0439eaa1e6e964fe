#include "app/host/OutputFile.h"

#include "store/files/FileSystemWin32.h"
#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"

#include <windows.h>

namespace bootwell {

bool OutputFile::IsLink(const PlatformFolder& folder, const std::string& name)
{
    const DWORD attributes = FileSystem::Active().Attributes(folder.PathOf(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A new file takes the folder's access list, which already says who may
// read what is in it.
FileProblem OutputFile::OpenToReaders(const PlatformFile& /*file*/) { return {}; }

}  // namespace bootwell
