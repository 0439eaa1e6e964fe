#include "app/host/PasswordFile.h"

#include "store/files/FileProblem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace bootwell {

namespace {

constexpr mode_t ReadableByOthers = S_IRGRP | S_IROTH;
constexpr mode_t PermissionBits = 07777;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }

private:
    int fd_;
};

PasswordFileRead Refused(PasswordFileProblem problem, std::string detail = {})
{
    return {problem, std::move(detail), {}};
}

PasswordFileRead SystemRefusal(int error)
{
    return Refused(PasswordFileProblem::Unreadable, FileProblem(FileError::Other, error).SystemMessage());
}

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & PermissionBits));
    return text;
}

// The account's name where it has one, and its number.
std::string AccountText(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return std::string(found->pw_name) + ", uid " + std::to_string(uid);
    }
    return "uid " + std::to_string(uid);
}

}  // namespace

PasswordFileRead PasswordFile::ReadOwn(const std::string& path, std::size_t limit, std::string& content)
{
    // Without waiting: a named pipe would hold the check until a writer came.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) {
        return SystemRefusal(errno);
    }
    // The file opened is the one judged, whatever the path names meanwhile.
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        return SystemRefusal(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return Refused(PasswordFileProblem::NotRegular);
    }
    if ((status.st_mode & ReadableByOthers) != 0) {
        return Refused(PasswordFileProblem::ModeOpen, ModeText(status.st_mode));
    }
    if (status.st_uid != ::geteuid()) {
        return Refused(PasswordFileProblem::OtherOwner, AccountText(status.st_uid));
    }
    content.assign(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t count = ::read(file.Get(), content.data() + filled, limit - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            content.clear();
            return SystemRefusal(errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    content.resize(filled);
    return {};
}

}  // namespace bootwell
