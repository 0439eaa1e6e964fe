#pragma once

#include <cstdio>
#include <string_view>

namespace bootwell {

class DisplayTexts;

// What the command line's forms write, held in UTF-8 as every text is, as
// the reader at the stream's end takes it. StreamTextLinux.cpp and
// StreamTextWin32.cpp hold the platform's side.

// Text for a person: a report, a message, a prompt. A Windows console
// shows it through WriteConsoleW, whatever its code page, so that a folder
// named in Greek is shown as it is; a file or a pipe gets it in the
// system's code page, as scripts and the server's language file have
// always had it ('?' for a character the page lacks). On Linux the bytes
// go as they are.
void WriteText(std::FILE* stream, std::string_view text);
// WriteText and a line end.
void WriteLine(std::FILE* stream, std::string_view text);

// Whether what was written to `out` has arrived: flushed, and without an
// error on the way. Where it has not (a full disk, a closed pipe), `err` is
// told why in `texts`' words: output lost is no result at all.
bool Arrived(std::FILE* out, std::FILE* err, const DisplayTexts& texts);

// A format read by programs and defined as UTF-8 (JSON, Prometheus's text,
// the monitoring plugin's lines): UTF-8 wherever it goes, a console still
// showing it whole.
void WriteUtf8(std::FILE* stream, std::string_view text);

// Marks a stream that this program reads back itself (bootwell.exe shows
// what it wrote in a message box) while it lives: text goes to it in
// UTF-8, as it is held. Every stream takes UTF-8 on Linux anyway.
class ReadBackHere {
public:
    explicit ReadBackHere(std::FILE* stream);
    ~ReadBackHere();

    ReadBackHere(const ReadBackHere&) = delete;
    ReadBackHere& operator=(const ReadBackHere&) = delete;
};

}  // namespace bootwell
