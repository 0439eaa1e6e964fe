#include "app/host/StreamText.h"

#include "wide/win32/WideText.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace bootwell {

namespace {

// What one WriteConsoleW is given at most: older consoles refuse a call
// that needs more than their 64 KB buffer.
constexpr std::size_t ConsolePiece = 8192;

std::atomic<std::FILE*> readBack{nullptr};

// True when the stream is a console and took the text: fed through the
// wide call, the console shows every character, whatever its code page.
bool WroteToConsole(std::FILE* stream, std::string_view text)
{
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode)) {
        return false;
    }
    // What was written to the stream before goes first.
    std::fflush(stream);
    const std::wstring wide = WideFromUtf8(text);
    for (std::size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        auto count = static_cast<DWORD>(std::min(ConsolePiece, wide.size() - at));
        // A character beyond U+FFFF is two units: both go in one piece.
        if (count > 1 && IS_HIGH_SURROGATE(wide[at + count - 1])) {
            --count;
        }
        if (!WriteConsoleW(console, wide.data() + at, count, &written, nullptr) || written == 0) {
            return at != 0;  // nothing shown: the bytes go the usual way
        }
        at += written;
    }
    return true;
}

}  // namespace

void WriteText(std::FILE* stream, std::string_view text)
{
    if (stream == readBack.load()) {
        std::fwrite(text.data(), 1, text.size(), stream);
    } else if (!WroteToConsole(stream, text)) {
        const std::string local = CodePageFromUtf8(CP_ACP, text);
        std::fwrite(local.data(), 1, local.size(), stream);
    }
}

void WriteUtf8(std::FILE* stream, std::string_view text)
{
    if (!WroteToConsole(stream, text)) {
        std::fwrite(text.data(), 1, text.size(), stream);
    }
}

ReadBackHere::ReadBackHere(std::FILE* stream) { readBack.store(stream); }

ReadBackHere::~ReadBackHere() { readBack.store(nullptr); }

}  // namespace bootwell
