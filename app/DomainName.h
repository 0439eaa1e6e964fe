#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// A domain typed outside ASCII in the ASCII form that the server's tables,
// mail clients and the name service use, its IDNA form: "bücher.example"
// is "xn--bcher-kva.example". Nothing when the name has no such form.
// Typed text is UTF-8 on Linux and the system's code page on Windows
// (DomainNameLinux.cpp with libidn2, DomainNameWin32.cpp with IdnToAscii).
std::optional<std::string> IdnaAsciiForm(std::string_view typed);

}  // namespace bootwell
