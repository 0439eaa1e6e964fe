/*
 * Finds a dialog window of another process by polling the desktop's top-level windows, and names
 * the program a process runs. ShownDialog passes a Search through EnumWindows' LPARAM to the Look
 * callback. Look stops the enumeration at the first visible "#32770" window whose process the
 * caller's predicate accepts.
 */
#include "tests/support/ShownDialog.h"

#include "wide/win32/WideText.h"

#include <chrono>
#include <string_view>
#include <thread>

namespace bootwell::test {

namespace {

constexpr auto Patience = std::chrono::seconds(30);
constexpr auto LookAgain = std::chrono::milliseconds(20);

// Carries the predicate into the callback and the match back out; found stays nullptr until Look
// records a window.
struct Search {
    const std::function<bool(DWORD)>* ofProcess;
    HWND found = nullptr;
};

// Returning FALSE ends EnumWindows at the first match, so search->found holds only one window.
BOOL CALLBACK Look(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<Search*>(context);
    // Sixteen characters hold "#32770" and its terminator. A longer class name gets cut off, and
    // then it can never equal "#32770".
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (std::wstring_view(className) == L"#32770" && IsWindowVisible(window) && (*search->ofProcess)(pid)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// Checks the deadline only after a full enumeration. A dialog found on the pass that crosses the
// thirty seconds is still returned.
HWND ShownDialog(const std::function<bool(DWORD pid)>& ofProcess)
{
    Search search{&ofProcess};
    const auto enough = std::chrono::steady_clock::now() + Patience;
    for (;;) {
        EnumWindows(Look, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr || std::chrono::steady_clock::now() > enough) {
            return search.found;
        }
        std::this_thread::sleep_for(LookAgain);
    }
}

std::string ProgramOf(DWORD pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        return {};
    }
    // The buffer holds up to 32768 wide characters. On success, length becomes the count written;
    // on failure the string is cut to empty, which converts to "".
    std::wstring image(32768, L'\0');
    auto length = static_cast<DWORD>(image.size());
    const bool named = QueryFullProcessImageNameW(process, 0, image.data(), &length) != FALSE;
    CloseHandle(process);
    image.resize(named ? length : 0);
    return Utf8FromSystemPath(image);
}

}  // namespace bootwell::test
