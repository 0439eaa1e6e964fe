#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// Base64 as SMTP authentication carries its answers (RFC 4648, with '='
// padding and no line breaks).
std::string Base64Encode(std::string_view bytes);
// Nothing for text that is not such an encoding.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace bootwell
