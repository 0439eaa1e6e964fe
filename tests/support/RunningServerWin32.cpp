#include "tests/support/RunningServer.h"

#include "store/files/FileSystemWin32.h"

namespace bootwell::test {

// The Win32 calls, with the server's write before each new file.
class RunningServer::Seam final : public FileSystem {
public:
    explicit Seam(RunningServer& server) : server_(server), active_(*this) {}

    HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override
    {
        if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS) {
            server_.Creating(path);
        }
        return FileSystem::Open(path, access, share, disposition, flags);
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
