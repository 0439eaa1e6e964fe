#pragma once

#include <string>
#include <string_view>

namespace bootwell::fuzz {

// A directory of its own under $TMPDIR (or /tmp) for one process's files,
// removed with everything in it at exit. A fuzz target keeps one and
// rewrites its files for every input.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();

    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Ends in a separator, ready to take a file name.
    const std::string& Path() const { return path_; }
    // Replaces the file's content; returns its path.
    std::string Write(std::string_view fileName, std::string_view content) const;

private:
    std::string path_;
};

}  // namespace bootwell::fuzz
