#include "store/files/PhaseTrace.h"

#include <fcntl.h>
#include <unistd.h>

namespace bootwell {

std::FILE* PhaseTrace::CreateNew(const char* path)
{
    // O_EXCL refuses every name that stands, a link too, dangling or not.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

}  // namespace bootwell
