/*
 * Keeps the first line of what ReadOwn read, dropping a trailing "\r" so that Windows line ends
 * give the same password. A file with no bytes at all is Empty.
 */
#include "app/PasswordFile.h"

namespace bootwell {

PasswordFileRead PasswordFile::Read(const std::string& path)
{
    std::string content;
    PasswordFileRead read = ReadOwn(path, ReadLimit, content);
    if (read.Problem != PasswordFileProblem::None) {
        return read;
    }
    if (content.empty()) {
        return {std::nullopt, PasswordFileProblem::Empty, {}};
    }
    // With no '\n', npos keeps the whole content. A file that starts with "\n" gives an empty
    // password, not Empty.
    std::string line = content.substr(0, content.find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return {std::move(line), PasswordFileProblem::None, {}};
}

}  // namespace bootwell
