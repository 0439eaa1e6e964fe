/*
 * On Linux the local encoding is already UTF-8, so the text passes through unchanged.
 */
#include "app/LocalText.h"

namespace bootwell {

std::string LocalText(std::string_view utf8) { return std::string(utf8); }

}  // namespace bootwell
