#include "store/files/FileSaves.h"

namespace bootwell {

std::string FileSaves::Read(const std::string& path, FileSnapshot* snapshot, FileProblem* problem, GrowthRoom room)
{
    return ReadTextFile(path, snapshot, problem, room);
}

ReplaceOutcome FileSaves::Replace(const std::string& path, std::string_view text, const FileSnapshot& asRead,
                                  const BytesAsRead& bytesAsRead, FileSnapshot& written, FileProblem* problem)
{
    return ReplaceTextFile(path, text, asRead, bytesAsRead, written, problem);
}

FileSaves& FileSaves::Direct()
{
    static FileSaves direct;
    return direct;
}

}  // namespace bootwell
