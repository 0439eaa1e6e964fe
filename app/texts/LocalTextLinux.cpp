/*
 * Linux language files are UTF-8 already, so both directions copy the text unchanged.
 */
#include "app/texts/LocalText.h"

namespace bootwell {

std::string LocalText(std::string_view utf8) { return std::string(utf8); }

std::string Utf8FromLocal(std::string_view local) { return std::string(local); }

}  // namespace bootwell
