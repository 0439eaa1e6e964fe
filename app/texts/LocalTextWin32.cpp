/*
 * Converts between UTF-8 and the system's ANSI code page (CP_ACP), which the Windows language file
 * uses.
 */
#include "app/texts/LocalText.h"

#include "wide/win32/WideText.h"

namespace bootwell {

std::string LocalText(std::string_view utf8) { return CodePageFromUtf8(CP_ACP, utf8); }

std::string Utf8FromLocal(std::string_view local) { return Utf8FromCodePage(CP_ACP, local); }

}  // namespace bootwell
