#include "app/host/PasswordFile.h"

namespace bootwell {

PasswordFileRead PasswordFile::Read(const std::string& path)
{
    std::string content;
    PasswordFileRead read = ReadOwn(path, ReadLimit, content);
    if (read.Problem == PasswordFileProblem::None) {
        read.Line = PasswordLine::Read(content);
    }
    return read;
}

}  // namespace bootwell
