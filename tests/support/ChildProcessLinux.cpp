#include "tests/support/ChildProcess.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace bootwell::test {

namespace {

class Pipe {
public:
    Pipe()
    {
        if (pipe(ends_.data()) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int Read() const { return ends_[0]; }
    int Write() const { return ends_[1]; }
    void CloseRead() { Close(ends_[0]); }
    void CloseWrite() { Close(ends_[1]); }

private:
    static void Close(int& fd)
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    std::array<int, 2> ends_{-1, -1};
};

// Made before the fork: the child may only call what is safe after it.
std::vector<std::string> ChangedEnvironment(const std::vector<EnvironmentChange>& changes)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        const bool changed =
            std::any_of(changes.begin(), changes.end(), [name](const EnvironmentChange& c) { return c.Name == name; });
        if (!changed) {
            variables.emplace_back(variable);
        }
    }
    for (const EnvironmentChange& change : changes) {
        if (!change.Value.empty()) {
            variables.push_back(change.Name + "=" + change.Value);
        }
    }
    return variables;
}

}  // namespace

ProgramResult RunChild(const std::string& path, const std::vector<std::string>& arguments, std::string_view input,
                       const std::vector<EnvironmentChange>& environment, const StopWhen* stop, bool* asked)
{
    std::vector<std::string> variables = ChangedEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    Pipe in;
    Pipe out;
    Pipe err;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot start " + path);
    }
    if (child == 0) {
        dup2(in.Read(), STDIN_FILENO);
        dup2(out.Write(), STDOUT_FILENO);
        dup2(err.Write(), STDERR_FILENO);
        for (const int fd : {in.Read(), in.Write(), out.Read(), out.Write(), err.Read(), err.Write()}) {
            close(fd);
        }
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    in.CloseRead();
    out.CloseWrite();
    err.CloseWrite();

    // The child may not read all of its input; a closed pipe must not end us.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(in.Write(), input.data() + written, input.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    in.CloseWrite();
    std::signal(SIGPIPE, previous);

    ProgramResult result;
    const auto askIfDue = [&] {
        if (stop == nullptr || *asked) {
            return;
        }
        if (stop->Ready ? stop->Ready() : result.Out.find(stop->Awaited) != std::string::npos) {
            kill(child, stop->Request == StopRequest::Terminate ? SIGTERM
                        : stop->Request == StopRequest::HangUp  ? SIGHUP
                                                                : SIGINT);
            *asked = true;
        }
    };
    constexpr int ReadyLookMilliseconds = 5;
    std::array<pollfd, 2> streams{{{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}}};
    std::array<std::string*, 2> targets{&result.Out, &result.Err};
    int open = 2;
    while (open > 0) {
        const bool looking = stop != nullptr && stop->Ready && !*asked;
        const int ready = poll(streams.data(), streams.size(), looking ? ReadyLookMilliseconds : -1);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) {
                continue;
            }
            std::array<char, 4096> buffer{};
            const ssize_t n = read(streams[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                targets[i]->append(buffer.data(), static_cast<std::size_t>(n));
            } else {
                streams[i].fd = -1;
                --open;
            }
        }
        askIfDue();
    }

    int status = 0;
    waitpid(child, &status, 0);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace bootwell::test
