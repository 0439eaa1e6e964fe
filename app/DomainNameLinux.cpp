#include "app/DomainName.h"

#include <idn2.h>

#include <memory>

namespace bootwell {

std::optional<std::string> IdnaAsciiForm(std::string_view typed)
{
    // As the registries and today's mail clients read a name: IDNA 2008,
    // with the input normalised and mapped as UTS #46 lays down.
    const std::string text(typed);
    char* ascii = nullptr;
    if (idn2_to_ascii_8z(text.c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) {
        return std::nullopt;
    }
    const std::unique_ptr<char, decltype(&idn2_free)> owned(ascii, &idn2_free);
    return std::string(ascii);
}

}  // namespace bootwell
