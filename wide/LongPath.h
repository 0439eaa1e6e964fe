#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// Windows takes a path of any length (up to 32767 characters) only in its
// long form: "\\?\C:\..." for a drive, "\\?\UNC\server\share\..." for a
// share. The system then takes the path as it stands, so only a full path
// with its own separators and no "." or ".." may be put in that form.

// The long form of such a full path ("C:\...", "\\server\share\..."); a
// path already in a form of the system's own ("\\?\", "\\.\", "\??\"), or
// one that is not full, comes back as it is.
std::u16string LongPathForm(std::u16string_view fullPath);

// The path as a user writes it and reads it: the long form of a drive's
// or a share's path without its prefix; any other path as it is.
std::u16string ShownPathForm(std::u16string_view path);

}  // namespace bootwell
