#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// UTF-8, which every layer holds, and UTF-16, which Windows' wide calls
// take and give. A Windows name may hold a lone surrogate, which no UTF-8
// can: it is carried as the three bytes its value would take (the form
// called WTF-8), so that every name the system gives comes back to it as
// it was. Bytes that are no UTF-8 become U+FFFD, one for each longest
// piece that could have begun a character.
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace bootwell
