#pragma once

#include <string>
#include <string_view>

namespace bootwell::test {

// Text from UTF-8 in the encoding that typed text has on this platform:
// UTF-8 itself on Linux, the system's code page on Windows.
std::string LocalText(std::string_view utf8);

}  // namespace bootwell::test
