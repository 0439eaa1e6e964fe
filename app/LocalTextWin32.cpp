/*
 * Converts UTF-8 to wide text and then to the system's ANSI code page.
 */
#include "app/LocalText.h"

#include "app/win32/WideText.h"

namespace bootwell {

std::string LocalText(std::string_view utf8) { return NarrowFromWide(CP_ACP, WideFromUtf8(utf8)); }

}  // namespace bootwell
