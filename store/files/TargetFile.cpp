#include "store/files/TargetFile.h"

#include "path/FilePath.h"

// What is the same on every platform: the folder the path names is where
// the wizard was pointed, whatever links its own path passes through.

namespace bootwell {

TargetFile TargetFile::Resolve(std::string_view path, FileProblem& problem)
{
    const std::string whole(path);
    PlatformFolder folder = PlatformFolder::Open(FolderOf(whole), problem);
    return problem ? TargetFile() : Follow(std::move(folder), NameOf(whole), problem);
}

}  // namespace bootwell
