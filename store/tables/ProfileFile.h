#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bootwell {

// The most an INI-layout file (a language file, the registry's stand-in)
// may hold to be read: one larger reads as no file at all.
inline constexpr std::size_t ProfileFileLimit = std::size_t{4} << 20;

// Reads one value from an INI-layout file: section and key names match
// ignoring ASCII case, blanks around key and value are trimmed, a value in
// matching quotes is unquoted, and the default comes back when the file,
// section or key is missing. The result is cut to bufferSize - 1 characters.
std::string ReadProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize = 1024);

}  // namespace bootwell
