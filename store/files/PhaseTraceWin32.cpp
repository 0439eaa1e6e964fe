#include "store/files/PhaseTrace.h"

#include "wide/win32/WideText.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace bootwell {

std::FILE* PhaseTrace::CreateNew(const char* path)
{
    // _O_EXCL refuses every name that stands, as CREATE_NEW does.
    const int fd = ::_wopen(SystemPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) {
        ::_close(fd);
    }
    return file;
}

}  // namespace bootwell
