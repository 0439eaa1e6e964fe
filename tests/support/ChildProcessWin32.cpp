#include "tests/support/ChildProcess.h"

#include "wide/win32/WideText.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <thread>

namespace bootwell::test {

namespace {

// One argument as the C runtime's parser takes it apart again: in quotes,
// with the backslashes before a quote (and before the closing one) doubled.
void AppendQuoted(std::wstring& commandLine, const std::wstring& argument)
{
    commandLine += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        commandLine.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        commandLine += c;
    }
    commandLine.append(2 * backslashes, L'\\');
    commandLine += L'"';
}

// This process's environment with the changes, as CreateProcessW takes it:
// each NAME=VALUE ended by a NUL, the block by another.
std::wstring ChangedEnvironment(const std::vector<EnvironmentChange>& changes)
{
    std::wstring block;
    wchar_t* const strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring_view variable(entry);
        // Names of drives' folders ("=C:=C:\...") begin with '='.
        const std::wstring_view name = variable.substr(0, variable.find(L'=', 1));
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [name](const EnvironmentChange& c) { return WideFromUtf8(c.Name) == name; });
        if (!changed) {
            block.append(variable).push_back(L'\0');
        }
    }
    FreeEnvironmentStringsW(strings);
    for (const EnvironmentChange& change : changes) {
        if (!change.Value.empty()) {
            block.append(WideFromUtf8(change.Name + "=" + change.Value)).push_back(L'\0');
        }
    }
    block.push_back(L'\0');
    return block;
}

class Handle {
public:
    Handle() = default;
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE* Receive() { return &handle_; }
    HANDLE Get() const { return handle_; }
    void Close()
    {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
            handle_ = nullptr;
        }
    }

private:
    HANDLE handle_ = nullptr;
};

// A pipe whose one end the child inherits.
struct Pipe {
    explicit Pipe(bool childReads)
    {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        if (!CreatePipe(Read.Receive(), Write.Receive(), &inheritable, 0)) {
            throw std::runtime_error("cannot make a pipe");
        }
        SetHandleInformation(childReads ? Write.Get() : Read.Get(), HANDLE_FLAG_INHERIT, 0);
    }
    Handle Read;
    Handle Write;
};

// Everything the child writes: until the writer closes or, once the child
// has ended, until the pipe is empty; `read` hears of each part as it comes.
// A process the child started may keep the child's end open after it ends
// (under Wine, a window program starts the desktop process, which inherits
// it), and must not keep the reader waiting for it.
std::string ReadAll(HANDLE from, HANDLE child, const std::function<void(const std::string&)>& read = {})
{
    constexpr DWORD LookMilliseconds = 5;
    std::string text;
    char buffer[4096];
    for (;;) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(from, nullptr, 0, nullptr, &waiting, nullptr)) {
            break;
        }
        if (waiting == 0) {
            const bool ended = WaitForSingleObject(child, LookMilliseconds) == WAIT_OBJECT_0;
            // What it wrote before it ended is in the pipe by now.
            if (ended && (!PeekNamedPipe(from, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0)) {
                break;
            }
            continue;
        }
        DWORD n = 0;
        if (!ReadFile(from, buffer, std::min<DWORD>(sizeof buffer, waiting), &n, nullptr) || n == 0) {
            break;
        }
        text.append(buffer, n);
        if (read) {
            read(text);
        }
    }
    return text;
}

}  // namespace

ProgramResult RunChild(const std::string& path, const std::vector<std::string>& arguments, std::string_view input,
                       const std::vector<EnvironmentChange>& environment, const StopWhen* stop, bool* asked)
{
    std::wstring commandLine;
    AppendQuoted(commandLine, WideFromUtf8(path));
    for (const std::string& argument : arguments) {
        commandLine += L' ';
        AppendQuoted(commandLine, WideFromUtf8(argument));
    }
    std::wstring variables = ChangedEnvironment(environment);

    Pipe in(true);
    Pipe out(false);
    Pipe err(false);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.Read.Get();
    startup.hStdOutput = out.Write.Get();
    startup.hStdError = err.Write.Get();
    PROCESS_INFORMATION process{};
    // A program to be stopped gets a console process group of its own, the
    // only thing a console's Ctrl-Break can be sent to.
    const DWORD group = stop != nullptr ? CREATE_NEW_PROCESS_GROUP : 0;
    if (!CreateProcessW(WideFromUtf8(path).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | group, variables.data(), nullptr, &startup, &process)) {
        throw std::runtime_error("cannot start " + path);
    }
    Handle child;
    *child.Receive() = process.hProcess;
    CloseHandle(process.hThread);
    const DWORD id = process.dwProcessId;
    in.Read.Close();
    out.Write.Close();
    err.Write.Close();

    // Both streams at once, so that a child that fills one while the other
    // is read never waits for us.
    ProgramResult result;
    // Ctrl-C cannot be sent to one group alone: Ctrl-Break stands for both.
    const auto ask = [&] { *asked = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, id) != 0; };
    std::thread errors([&] { result.Err = ReadAll(err.Read.Get(), child.Get()); });
    std::thread watcher;
    if (stop != nullptr && stop->Ready) {
        constexpr DWORD ReadyLookMilliseconds = 5;
        watcher = std::thread([&] {
            while (WaitForSingleObject(child.Get(), ReadyLookMilliseconds) == WAIT_TIMEOUT) {
                if (stop->Ready()) {
                    ask();
                    return;
                }
            }
        });
    }
    DWORD written = 0;
    WriteFile(in.Write.Get(), input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    in.Write.Close();
    result.Out = ReadAll(out.Read.Get(), child.Get(), [&](const std::string& text) {
        if (stop != nullptr && !stop->Ready && !*asked && text.find(stop->Awaited) != std::string::npos) {
            ask();
        }
    });
    errors.join();

    WaitForSingleObject(child.Get(), INFINITE);
    if (watcher.joinable()) {
        watcher.join();
    }
    DWORD code = 0;
    result.ExitCode = GetExitCodeProcess(child.Get(), &code) ? static_cast<int>(code) : -1;
    return result;
}

}  // namespace bootwell::test
