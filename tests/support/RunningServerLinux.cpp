#include "tests/support/RunningServer.h"

#include "store/FileSystemLinux.h"

#include <fcntl.h>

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
