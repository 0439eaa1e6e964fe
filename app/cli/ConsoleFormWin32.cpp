#include "app/cli/win32/ConsoleForm.h"

#include "app/cli/Unattended.h"
#include "wide/win32/WideText.h"

#include <io.h>
#include <windows.h>

namespace bootwell {

namespace {

// A console reads in its own code page, which is not the system's: while
// the form runs it reads in the system's, so that a password typed here is
// the same bytes as one typed in the dialog, and its digest the same. The
// console gets its own page back at the end, also after Ctrl+C. What is
// shown needs no page: it goes through WriteConsoleW (StreamText.h).
class SystemCodePage {
public:
    explicit SystemCodePage(std::FILE* in)
    {
        DWORD mode = 0;
        if (!GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in))), &mode)) {
            return;  // no console: a pipe or file carries the bytes as they are
        }
        saved_ = GetConsoleCP();
        if (saved_ == 0) {
            return;
        }
        SetConsoleCtrlHandler(RestoreOnBreak, TRUE);
        SetConsoleCP(GetACP());
    }
    ~SystemCodePage()
    {
        if (saved_ != 0) {
            Restore();
            SetConsoleCtrlHandler(RestoreOnBreak, FALSE);
        }
    }
    SystemCodePage(const SystemCodePage&) = delete;
    SystemCodePage& operator=(const SystemCodePage&) = delete;

private:
    static void Restore() { SetConsoleCP(saved_); }
    // Runs on a thread of its own; the default handler then ends the process.
    static BOOL WINAPI RestoreOnBreak(DWORD /*event*/)
    {
        Restore();
        return FALSE;
    }

    static inline UINT saved_ = 0;
};

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Utf8FromWide(argv[i]));
    }
    return arguments;
}

int RunConsoleForm(std::span<const std::string_view> arguments, std::FILE* in, std::FILE* out, std::FILE* err)
{
    int exitCode = ExitSucceeded;
    {
        // The console has its page back before an interrupted run ends the process.
        const SystemCodePage codePage(in);
        exitCode = RunCommandLine(arguments, in, out, err);
    }
    return EndIfInterrupted(exitCode);
}

}  // namespace bootwell
