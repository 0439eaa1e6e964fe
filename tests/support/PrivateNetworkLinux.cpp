#include "tests/support/PrivateNetwork.h"

#include "tests/support/ChildProcess.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

namespace bootwell::test {

namespace {

const std::string IpProgram = "/usr/sbin/ip";

// What the child writes first when its network could not be made, before
// the reason.
constexpr char Failed = '!';
constexpr char Ran = '=';

std::string MakeNetwork()
{
    if (unshare(CLONE_NEWNET) != 0) {
        return "cannot make a network namespace";
    }
    const std::string address = std::string(OutsideAddress) + "/32";
    for (const std::vector<std::string>& step : {std::vector<std::string>{"link", "set", "lo", "up"},
                                                 std::vector<std::string>{"addr", "add", address, "dev", "lo"}}) {
        const ProgramResult result = RunProgram(IpProgram, step, "");
        if (result.ExitCode != 0) {
            return "ip " + step[0] + " failed: " + result.Err;
        }
    }
    return "";
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::string ReadAll(int fd)
{
    std::string text;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

// The child's side: it never returns into the test, whose assertions and
// objects belong to the parent.
[[noreturn]] void RunChild(int out, const std::function<std::string()>& act)
{
    const std::string why = MakeNetwork();
    const bool written = why.empty() ? WriteAll(out, Ran + act()) : WriteAll(out, Failed + why);
    close(out);
    _exit(written ? 0 : 1);
}

}  // namespace

std::string PrivateNetworkMissingHere()
{
    if (geteuid() != 0) {
        return "a network namespace is made as root only: these tests are not run as root";
    }
    if (access(IpProgram.c_str(), X_OK) != 0) {
        return "ip is not installed (Debian's iproute2; ./run check installs it)";
    }
    return "";
}

PrivateRun InPrivateNetwork(const std::function<std::string()>& act)
{
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        return {"cannot make a pipe", ""};
    }
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return {"cannot start a process", ""};
    }
    if (child == 0) {
        close(ends[0]);
        RunChild(ends[1], act);
    }
    close(ends[1]);
    const std::string said = ReadAll(ends[0]);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.empty()) {
        return {"the child in the private network ended before it said what it found", ""};
    }
    if (said.front() == Failed) {
        return {said.substr(1), ""};
    }
    return {"", said.substr(1)};
}

}  // namespace bootwell::test
