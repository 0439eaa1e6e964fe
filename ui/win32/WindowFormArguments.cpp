#include "ui/win32/WindowFormArguments.h"

#include "app/cli/win32/ConsoleForm.h"
#include "app/host/ProgramConventions.h"
#include "app/host/StreamText.h"
#include "app/texts/StringTable.h"
#include "wide/win32/WideText.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace bootwell {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::string_view NoConsolePassword =
    ": bootwell.exe cannot ask for a password at a console; run bootwell.com (the plain command bootwell), or give "
    "the password on standard input";

// A stream a script gave: a pipe, a file or a device such as NUL. A console
// is of no use to a window program, which is not attached to it.
bool Given(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(handle);
    DWORD mode = 0;
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE ||
           (type == FILE_TYPE_CHAR && !GetConsoleMode(handle, &mode));
}

// The console it was typed at. Windows gives a window program none, but it
// may take its parent's; Wine gives it its parent's console itself.
bool AttachedToAConsole() { return AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED; }

// What the program writes where it has no console, kept for a message box:
// a pipe that a thread of its own empties, so that no write waits for it.
class Collected {
public:
    Collected()
    {
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!CreatePipe(&read, &write, nullptr, 0)) {
            return;
        }
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(write), _O_WRONLY | _O_BINARY);
        if (descriptor == -1) {
            CloseHandle(read);
            CloseHandle(write);
            return;
        }
        stream_.reset(_fdopen(descriptor, "wb"));
        if (!stream_) {
            _close(descriptor);
            CloseHandle(read);
            return;
        }
        reader_ = std::thread([this, read] {
            char buffer[4096];
            DWORD count = 0;
            while (ReadFile(read, buffer, sizeof buffer, &count, nullptr) && count > 0) {
                text_.append(buffer, count);
            }
            CloseHandle(read);
        });
    }
    ~Collected() { Finish(); }
    Collected(const Collected&) = delete;
    Collected& operator=(const Collected&) = delete;

    // Where to write; nullptr when no pipe could be had.
    std::FILE* Stream() const { return stream_.get(); }

    // Everything written, once the writing is over.
    const std::string& Finish()
    {
        stream_.reset();
        if (reader_.joinable()) {
            reader_.join();
        }
        return text_;
    }

private:
    OwnedFile stream_;
    std::thread reader_;
    std::string text_;
};

void ShowInMessageBox(const std::string& text, int exitCode)
{
    if (text.empty()) {
        return;
    }
    const UINT icon = exitCode == ExitSucceeded ? MB_ICONINFORMATION : MB_ICONEXCLAMATION;
    MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(BuiltInText(TextId::Caption)).c_str(), MB_OK | icon);
}

}  // namespace

int RunWindowFormArguments(std::span<const std::string_view> arguments, const ParsedArguments& parsed)
{
    const bool inGiven = Given(STD_INPUT_HANDLE);
    const bool outGiven = Given(STD_OUTPUT_HANDLE);
    const bool errGiven = Given(STD_ERROR_HANDLE);
    if (inGiven && outGiven && errGiven) {
        return RunConsoleForm(arguments, stdin, stdout, stderr);
    }

    OwnedFile console;
    if ((!outGiven || !errGiven) && AttachedToAConsole()) {
        console.reset(_wfopen(L"CONOUT$", L"w"));
    }
    std::optional<Collected> collected;
    std::optional<ReadBackHere> readBack;
    std::FILE* elsewhere = console.get();
    if (elsewhere == nullptr && (!outGiven || !errGiven)) {
        collected.emplace();
        elsewhere = collected->Stream();
        readBack.emplace(elsewhere);
    }
    if (elsewhere == nullptr && (!outGiven || !errGiven)) {
        return ExitRunFailed;  // nowhere to say anything
    }
    std::FILE* out = outGiven ? stdout : elsewhere;
    std::FILE* err = errGiven ? stderr : elsewhere;

    int exitCode = ExitUsage;
    if (!inGiven && ReadsPasswordFromInput(parsed)) {
        WriteLine(err, std::string(ProgramName) + std::string(NoConsolePassword));
    } else {
        const OwnedFile nothing(inGiven ? nullptr : _wfopen(L"NUL", L"rb"));
        exitCode = RunConsoleForm(arguments, inGiven ? stdin : nothing.get(), out, err);
    }
    std::fflush(out);
    std::fflush(err);
    if (collected) {
        readBack.reset();
        ShowInMessageBox(collected->Finish(), exitCode);
    }
    return exitCode;
}

}  // namespace bootwell
