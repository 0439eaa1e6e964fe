#include "app/host/PasswordFile.h"

#include "store/files/FileProblem.h"
#include "store/files/OwnerIdentity.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TargetFile.h"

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
    // As the account the check runs as, through a path taken name by name,
    // without waiting: a named pipe would hold the check until a writer came.
    PlatformFile opened;
    // Whom the file must belong to: the account the check runs as, not the
    // owner of the installation it may be acting as when it gets here.
    uid_t self = 0;
    const FileProblem problem = OwnerIdentity::AsItself([&] {
        self = ::geteuid();
        FileProblem walked;
        const TargetFile target = TargetFile::Walk(path, walked);
        if (!walked) {
            opened = target.Folder().OpenFile(target.Name(), walked);
        }
        return walked;
    });
    if (problem.Error == FileError::NotRegular) {
        return Refused(PasswordFileProblem::NotRegular);
    }
    if (problem.Refused) {
        return Refused(PasswordFileProblem::Unreadable,
                       problem.Refused->Path + " is a symbolic link that bootwell does not follow");
    }
    if (problem) {
        return SystemRefusal(problem.SystemCode);
    }
    const Descriptor file(static_cast<int>(opened.Release()));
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
    if (status.st_uid != self) {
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
