#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace bootwell {

// Text and paths for Windows' wide calls, from and to the UTF-8 every
// layer holds (Utf16.h, LongPath.h). Every call that names a file, folder,
// registry value, module or process takes the wide form: the A forms see
// only what the system's code page holds, and a folder named in Greek on
// a Western system would reach them as '?'.

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// A path for the wide calls: made full (GetFullPathNameW: the current
// folder, "/" as "\", "." and ".." resolved) and put in its long form, so
// that no path fails for its length. A path with a NUL in it names no file:
// it comes back empty, which every call refuses.
std::wstring SystemPath(std::string_view utf8);
// A path the system gave, in UTF-8 as a user writes it (without the long
// form's prefix).
std::string Utf8FromSystemPath(std::wstring_view path);

// UTF-8 in a code page (CP_ACP: the system's), a character the page lacks
// as '?'; and a code page's bytes in UTF-8.
std::string CodePageFromUtf8(UINT codePage, std::string_view utf8);
std::string Utf8FromCodePage(UINT codePage, std::string_view bytes);

}  // namespace bootwell
