#include "tests/support/ConsoleScreen.h"

#include "wide/win32/WideText.h"

namespace bootwell::test {

namespace {

HANDLE MakeScreen()
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                     CONSOLE_TEXTMODE_BUFFER, nullptr);
}

}  // namespace

ConsoleScreen::ConsoleScreen()
{
    screen_ = MakeScreen();
    if (screen_ == INVALID_HANDLE_VALUE) {
        FreeConsole();
        if (AllocConsole()) {
            screen_ = MakeScreen();
        }
    }
    if (Made()) {
        SetConsoleActiveScreenBuffer(screen_);
    }
}

ConsoleScreen::~ConsoleScreen()
{
    if (Made()) {
        CloseHandle(screen_);
    }
}

int ConsoleScreen::Run(const std::string& program, const std::vector<std::string>& arguments) const
{
    std::wstring commandLine = L"\"" + WideFromUtf8(program) + L"\"";
    for (const std::string& argument : arguments) {
        commandLine += L" \"" + WideFromUtf8(argument) + L"\"";
    }
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE nothing =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = screen_;
    startup.hStdError = screen_;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(WideFromUtf8(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(nothing);
    if (!started) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

std::wstring ConsoleScreen::Shown() const
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    GetConsoleScreenBufferInfo(screen_, &screen);
    std::wstring shown(static_cast<std::size_t>(screen.dwSize.X) * static_cast<std::size_t>(screen.dwSize.Y), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen_, shown.data(), static_cast<DWORD>(shown.size()), COORD{0, 0}, &read);
    shown.resize(read);
    return shown;
}

}  // namespace bootwell::test
