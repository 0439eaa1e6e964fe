/*
 * Windows writes backslashes, also reads slashes, and allows drives.
 */
#include "path/FilePath.h"

namespace bootwell {

const std::string_view PathSeparators = "\\/";
const bool PathsBeginWithDrives = true;

}  // namespace bootwell
