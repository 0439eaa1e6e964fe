/*
 * Converts domain names between UTF-8 and their ASCII form through libidn2, returning either the
 * converted text or a Fault. Each direction copies its input into a NUL-terminated string and
 * calls the library. It then hands the status and the library-allocated buffer to Taken, which
 * frees the buffer and maps error codes through FaultOf.
 */
#include "domain/Idna.h"

#include <idn2.h>

#include <memory>

namespace bootwell {

namespace {

constexpr int IdnaFlags = IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL;

using IdnaText = std::unique_ptr<char, decltype(&idn2_free)>;

// Any status not listed, such as a disallowed code point, becomes Refused.
Idna::Converted::Fault FaultOf(int status)
{
    switch (status) {
    case IDN2_OK:
        return Idna::Converted::Fault::None;
    case IDN2_TOO_BIG_LABEL:
    case IDN2_PUNYCODE_BIG_OUTPUT:
        return Idna::Converted::Fault::LabelTooLong;
    case IDN2_TOO_BIG_DOMAIN:
        return Idna::Converted::Fault::NameTooLong;
    default:
        return Idna::Converted::Fault::Refused;
    }
}

Idna::Converted Taken(int status, char* text)
{
    // The buffer is freed on every return, errors included; the success path copies it into
    // std::string first.
    const IdnaText owned(text, &idn2_free);
    if (status != IDN2_OK || text == nullptr) {
        // An OK status with no output still counts as Refused, so a Fault of None always comes
        // with text.
        return {status == IDN2_OK ? Idna::Converted::Fault::Refused : FaultOf(status), {}};
    }
    return {Idna::Converted::Fault::None, text};
}

}  // namespace

Idna::Converted Idna::ToAscii(std::string_view name)
{
    const std::string terminated(name);
    char* ascii = nullptr;
    const int status = idn2_to_ascii_8z(terminated.c_str(), &ascii, IdnaFlags);
    return Taken(status, ascii);
}

Idna::Converted Idna::ToUnicode(std::string_view ascii)
{
    const std::string terminated(ascii);
    char* unicode = nullptr;
    const int status = idn2_to_unicode_8z8z(terminated.c_str(), &unicode, 0);
    return Taken(status, unicode);
}

}  // namespace bootwell
