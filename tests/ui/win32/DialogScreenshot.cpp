// Not a test: draws the Windows dialog after a Setup run, for the README.
//   ui_win32_DialogScreenshot.exe INSTALL_DIR OUT.bmp
// tools/screenshot.sh runs it under Wine and Xvfb against the stand-in
// services of a demo installation.
#include "app/texts/ControlIds.h"
#include "ui/win32/SetupDialog.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

HWND WaitForDialog(DWORD thread)
{
    HWND found = nullptr;
    for (int attempt = 0; attempt < 500 && found == nullptr; ++attempt) {
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM context) -> BOOL {
                // Found while it is being made, it has no controls yet.
                if (!IsWindowVisible(window)) {
                    return TRUE;
                }
                *reinterpret_cast<HWND*>(context) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        std::this_thread::sleep_for(20ms);
    }
    return found;
}

// The window as it is drawn, title bar included, as a 24-bit bitmap file.
bool SaveWindow(HWND window, const char* path)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    // Copied from the screen: the dialog is on top and fully drawn by now.
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The dialog's own thread paints it; the display catches up a moment later.
    std::this_thread::sleep_for(700ms);
    const HDC windowContext = GetWindowDC(window);
    const bool drawn = BitBlt(memory, 0, 0, width, height, windowContext, 0, 0, SRCCOPY) != FALSE;
    ReleaseDC(window, windowContext);
    GdiFlush();
    const int rowBytes = ((width * 3 + 3) / 4) * 4;
    const DWORD imageSize = static_cast<DWORD>(rowBytes * height);
    BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + imageSize),
                            0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(BITMAPINFOHEADER));
    out.write(static_cast<const char*>(bits), imageSize);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return drawn && static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace bootwell;
    if (argc != 3) {
        std::fputs("usage: ui_win32_DialogScreenshot INSTALL_DIR OUT.bmp\n", stderr);
        return 2;
    }
    std::string dir = argv[1];
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') {
        dir += '\\';
    }
    // A form message would stop the run before it starts: say it instead.
    SetupDialog::SetMessageSink([](const std::string& caption, const std::string& text) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
    std::atomic<DWORD> threadId{0};
    std::thread shown([&] {
        threadId = GetCurrentThreadId();
        SetupDialog dialog(
            InstallContext{dir, "localhost", "127.0.0.1", "english", PrimaryDomain{}, InstallFound::Executable},
            DnsChoice::None());
        dialog.Run();
    });
    while (threadId == 0) {
        std::this_thread::sleep_for(10ms);
    }
    const HWND dialog = WaitForDialog(threadId);
    if (dialog == nullptr) {
        std::fputs("the dialog did not open\n", stderr);
        return 1;
    }
    SetDlgItemTextA(dialog, IDC_MAILBOX_NAME, "admin");
    SetDlgItemTextA(dialog, IDC_DOMAIN_NAME, "example.com");
    SetDlgItemTextA(dialog, IDC_PASSWORD, "password");
    SetDlgItemTextA(dialog, IDC_CONFIRM_PASSWORD, "password");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    // The run has begun once its first line shows, and is over once Setup
    // can be pressed again.
    const HWND result = GetDlgItem(dialog, IDC_RESULT);
    for (int wait = 0; wait < 600 && GetWindowTextLengthA(result) == 0; ++wait) {
        std::this_thread::sleep_for(50ms);
    }
    for (int wait = 0; wait < 600 && IsWindowEnabled(GetDlgItem(dialog, IDOK)) == FALSE; ++wait) {
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(300ms);
    const bool saved = SaveWindow(dialog, argv[2]);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    shown.join();
    return saved ? 0 : 1;
}
