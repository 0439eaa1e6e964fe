#include "bench/UnattendedRun.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace bootwell::bench {

namespace {

constexpr int64_t BytesPerKilobyte = 1024;

// A port the system hands out for 127.0.0.1, closed again.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("cannot create a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!bound) {
        throw std::runtime_error("cannot find a free loopback port");
    }
    return ntohs(address.sin_port);
}

}  // namespace

std::vector<int> ClosedLoopbackPorts(int count)
{
    std::vector<int> ports;
    while (static_cast<int>(ports.size()) < count) {
        const int port = FreeLoopbackPort();
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) {
            ports.push_back(port);
        }
    }
    return ports;
}

ProcessPeak RunAndMeasure(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(pipeEnds[0], STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[0]);
    if (child < 0) {
        ::close(pipeEnds[1]);
        throw std::runtime_error("cannot fork");
    }
    // The password is one short line: it fits in the pipe at once.
    const ssize_t written = ::write(pipeEnds[1], input.data(), input.size());
    ::close(pipeEnds[1]);

    int status = 0;
    rusage usage{};
    ProcessPeak peak;
    if (::wait4(child, &status, 0, &usage) == child) {
        peak.PeakBytes = static_cast<int64_t>(usage.ru_maxrss) * BytesPerKilobyte;
        peak.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (written != static_cast<ssize_t>(input.size())) {
        peak.ExitCode = -1;
    }
    return peak;
}

int64_t CurrentResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            int64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * BytesPerKilobyte;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

}  // namespace bootwell::bench
