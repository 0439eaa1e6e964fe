#pragma once

#include "store/TextFile.h"

namespace bootwell {

// The platform's save behind WriteTextFile and ReplaceTextFile
// (TextFilePosix.cpp, TextFileWin32.cpp): without asRead it replaces the
// file whatever it holds; with it, only while the file is still the one
// read, and then `written` tells who it is afterwards.
ReplaceOutcome SaveText(std::string_view path, std::string_view text, const FileSnapshot* asRead,
                        const BytesAsRead* bytesAsRead, FileSnapshot* written);

}  // namespace bootwell
