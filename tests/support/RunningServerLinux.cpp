#include "tests/support/RunningServer.h"

#include "store/files/FileSystemLinux.h"

#include <fcntl.h>
#include <sys/file.h>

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

    int Flock(int fd, int operation) override
    {
        if ((operation & LOCK_EX) != 0) {
            server_.Checking();
        }
        return FileSystem::Flock(fd, operation);
    }

private:
    RunningServer& server_;
    ScopedFileSystem active_;
};

RunningServer::RunningServer(std::string path, Edit edit, int times, Moment moment)
    : path_(std::move(path)),
      edit_(std::move(edit)),
      timesLeft_(times),
      moment_(moment),
      seam_(std::make_unique<Seam>(*this))
{
}

RunningServer::~RunningServer() = default;

}  // namespace bootwell::test
