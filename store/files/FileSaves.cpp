#include "store/files/FileSaves.h"

namespace bootwell {

ReadResult FileSaves::Read(const std::string& path, GrowthRoom room) { return ReadTextFile(path, room); }

SaveResult FileSaves::Replace(const std::string& path, std::string_view text, const AsRead& asRead)
{
    return ReplaceTextFile(path, text, asRead);
}

FileSaves& FileSaves::Direct()
{
    static FileSaves direct;
    return direct;
}

}  // namespace bootwell
