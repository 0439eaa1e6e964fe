#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// Typed text reaches the form check in UTF-8 from every face, while the
// program's own texts, the language file's among them, are in the local
// encoding: UTF-8 on Linux, the system's code page on Windows. Text that
// arrived in UTF-8 in the local encoding, to be shown beside them; a
// character the code page lacks is shown as '?'.
std::string LocalText(std::string_view utf8);

}  // namespace bootwell
