#pragma once

#include "store/files/FileProblem.h"

#include <string>
#include <string_view>

namespace bootwell {

class PlatformFile;
class PlatformFolder;

// Why a file given to --output was not written.
enum class OutputProblem {
    None,
    NoFolder,    // the folder it is to be in does not exist
    Link,        // a symbolic link (on Windows a reparse point) stands in its place
    NotRegular,  // a folder, a named pipe, a device stands there
    Failed,      // the system refused a step: FileProblem says why
};

struct OutputWrite {
    OutputProblem Problem = OutputProblem::None;
    // Failed: the system's reason.
    FileProblem System;

    explicit operator bool() const { return Problem == OutputProblem::None; }
};

// The file --output names, written whole for a reader that may open it at
// any moment, such as node_exporter's textfile collector: the text goes to
// a new file beside it, is flushed, and is renamed over it, so that the
// file is always the last whole text or the new one, also when the check is
// killed half-way. Whoever may read the folder may read the file: on Linux
// it has mode 0644 whatever the umask, since the collector runs as another
// account than the check; on Windows it takes the folder's access list.
// A link in its place is refused, not followed and not replaced, and the
// path is taken name by name (TargetFile::Walk): a check run as root writes
// no file through a name that another account could have pointed
// elsewhere, in its last name or a folder's. A folder that is not there is
// not made.
class OutputFile {
public:
    static OutputWrite Write(const std::string& path, std::string_view text);

private:
    static OutputWrite WriteAsItself(const std::string& path, std::string_view text);
    // The platform's side (OutputFileLinux.cpp, OutputFileWin32.cpp).
    static bool IsLink(const PlatformFolder& folder, const std::string& name);
    static FileProblem OpenToReaders(const PlatformFile& file);
};

}  // namespace bootwell
