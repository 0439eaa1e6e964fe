#include "tests/support/WriterProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bootwell::test {

bool InAnotherProcess(const std::function<bool()>& write)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(WriterBoundSeconds);
        _exit(write() ? 0 : 1);
    }
    if (child < 0) {
        return false;
    }
    // Not one long wait: the lease-break signal must find this process
    // where it can take it, which a sanitizer's runtime may defer until a
    // call returns.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0) {
        usleep(1000);
    }
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteAt(const std::string& path, const std::string& bytes, int flags)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written =
        bytes.empty() || pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && written;
}

}  // namespace bootwell::test
