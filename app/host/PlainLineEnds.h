#pragma once

#include <cstdio>

namespace bootwell {

// From here on the stream writes each "\n" as it is. A stream in the C
// library's text mode, as Windows opens the standard ones, writes "\r\n"
// in its place, which readers of machine-read formats refuse (Prometheus's
// text format takes "\n" alone). PlainLineEndsLinux.cpp and
// PlainLineEndsWin32.cpp hold the platform's side.
void WritePlainLineEnds(std::FILE* stream);

}  // namespace bootwell
