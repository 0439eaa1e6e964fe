#include "tests/support/RunningServer.h"

#include "store/files/FileSystemLinux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace bootwell::test {

// The POSIX calls, with the server's write before each new file.
class RunningServer::Seam final : public FileSystem {
public:
    explicit Seam(RunningServer& server) : server_(server), active_(*this) {}

    int Open(const char* path, int flags, mode_t mode) override
    {
        if ((flags & O_CREAT) != 0) {
            server_.Creating(path);
        }
        return FileSystem::Open(path, flags, mode);
    }

    // A save makes its temporary file in the folder it holds open, which
    // the system names.
    int OpenAt(int folder, const char* name, int flags, mode_t mode) override
    {
        if ((flags & O_CREAT) != 0) {
            char path[4096] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(folder);
            if (readlink(link.c_str(), path, sizeof path - 1) > 0) {
                server_.Creating(std::string(path) + "/" + name);
            }
        }
        return FileSystem::OpenAt(folder, name, flags, mode);
    }

    int SetLease(int fd, int type) override
    {
        if (type != F_UNLCK && server_.LeasesRefused()) {
            errno = EAGAIN;
            return -1;
        }
        return FileSystem::SetLease(fd, type);
    }

private:
    RunningServer& server_;
    ScopedFileSystem active_;
};

RunningServer::RunningServer(std::string path, Edit edit, int times)
    : path_(std::move(path)), edit_(std::move(edit)), timesLeft_(times), seam_(std::make_unique<Seam>(*this))
{
}

RunningServer::~RunningServer() = default;

}  // namespace bootwell::test
