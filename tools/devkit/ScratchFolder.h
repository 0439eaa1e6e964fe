#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// A folder of its own under the temporary directory ($TMPDIR where set),
// removed with everything in it when the object goes away, read-only files
// and folders included. The tests lay out an installation in one, a fuzz
// target rewrites its files for every input, a benchmark saves into it.
// Failing to make or write it throws: nothing can go on without it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends with the platform's separator, as an installation folder does.
    const std::string& Dir() const { return dir_; }
    std::string PathOf(std::string_view relative) const;

    // Replaces the file's bytes, making folders on the way; its path.
    std::string WriteFile(std::string_view relative, std::string_view text) const;
    // The file's bytes; "" when it is missing.
    std::string ReadFile(std::string_view relative) const;
    bool Exists(std::string_view relative) const;
    void MakeReadOnly(std::string_view relative) const;

private:
    std::string dir_;
};

// Renames a file over another, as a program that replaces a file does.
// Where the standard library's rename replaces no file (MinGW's), the old
// one is removed first.
void RenameOver(const std::string& from, const std::string& to);

}  // namespace bootwell
