/*
 * Default saves go straight to the text file functions, and DrySaves overrides them. Direct hands
 * out one shared instance, made on first use and kept for the whole process.
 */
#include "store/FileSaves.h"

namespace bootwell {

std::string FileSaves::Read(const std::string& path, FileSnapshot* snapshot, FileProblem* problem)
{
    return ReadTextFile(path, snapshot, problem);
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
