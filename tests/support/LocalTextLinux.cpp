/*
 * On Linux, typed text is UTF-8 already, so the input is copied unchanged.
 */
#include "tests/support/LocalText.h"

namespace bootwell::test {

std::string LocalText(std::string_view utf8) { return std::string(utf8); }

}  // namespace bootwell::test
