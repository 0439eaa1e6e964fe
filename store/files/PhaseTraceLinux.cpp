#include "store/files/PhaseTrace.h"

#include "store/files/OwnerIdentity.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TargetFile.h"

#include <unistd.h>

namespace bootwell {

// A new file (a name that stands, a link too, is refused), made by the
// account the wizard runs as, through a path taken name by name, so that
// no folder another account controls leads it elsewhere.
std::FILE* PhaseTrace::CreateNew(const char* path)
{
    PlatformFile made;
    OwnerIdentity::AsItself([&] {
        FileProblem problem;
        const TargetFile target = TargetFile::Walk(path, problem);
        if (!problem && !target.NamedByLink()) {
            made = target.Folder().MakeFile(target.Name(), problem);
        }
        return problem;
    });
    if (!made.IsOpen()) {
        return nullptr;
    }
    const int fd = static_cast<int>(made.Get());
    std::FILE* file = ::fdopen(fd, "w");
    if (file != nullptr) {
        made.Release();
    }
    return file;
}

}  // namespace bootwell
