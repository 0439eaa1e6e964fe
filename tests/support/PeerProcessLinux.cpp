#include "tests/support/PeerProcess.h"

#include "tests/support/ChildProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace bootwell::test {

namespace {

// A server ends its children before itself; Dovecot takes a few seconds.
constexpr std::chrono::seconds EndWait{20};
constexpr std::chrono::milliseconds EndLook{20};
// A server may write its pid file only after its command has returned.
constexpr std::chrono::seconds PidWait{10};

// A process that has ended but was not yet reaped by its parent (init,
// for a server in the background) is gone for this purpose.
bool Running(int pid)
{
    if (kill(pid, 0) != 0) {
        return false;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number;
    std::string name;
    char state = 'Z';
    stat >> number >> name >> state;
    return state != 'Z' && state != 'X';
}

}  // namespace

int RunServerCommand(const std::string& program, const std::vector<std::string>& arguments, const std::string& logFile)
{
    std::vector<std::string> all{"-c", "log=$1; shift; exec \"$@\" </dev/null >>\"$log\" 2>&1", "sh", logFile, program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram("/bin/sh", all, "").ExitCode;
}

int PidIn(const std::string& pidFile)
{
    const auto deadline = std::chrono::steady_clock::now() + PidWait;
    while (true) {
        std::ifstream file(pidFile);
        int pid = 0;
        file >> pid;
        if (pid > 0 || std::chrono::steady_clock::now() >= deadline) {
            return pid;
        }
        std::this_thread::sleep_for(EndLook);
    }
}

void EndPeer(int pid)
{
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + EndWait;
    while (Running(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(EndLook);
    }
    if (Running(pid)) {
        kill(pid, SIGKILL);
    }
}

bool GiveTree(const std::string& folder, uint32_t account)
{
    bool given = lchown(folder.c_str(), account, account) == 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        given = lchown(entry.path().c_str(), account, account) == 0 && given;
    }
    return given && !error;
}

bool OpenToAll(const std::string& folder) { return chmod(folder.c_str(), 0755) == 0; }

}  // namespace bootwell::test
