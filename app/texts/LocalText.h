#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// The program holds every text in UTF-8 on both platforms: what is typed,
// paths, its own texts, the reasons it gives. The server's language file
// is in the local encoding, though: UTF-8 on Linux, the system's code page
// on Windows, where it is taken in and its defaults handed over so.
std::string LocalText(std::string_view utf8);  // a character the code page lacks as '?'
std::string Utf8FromLocal(std::string_view local);

}  // namespace bootwell
