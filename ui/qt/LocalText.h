#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace bootwell {

// Texts cross between the wizard and the toolkit in the local 8-bit
// encoding, as the server's files and the language file hold them.
QString FromLocal(std::string_view text);
std::string ToLocal(const QString& text);

}  // namespace bootwell
